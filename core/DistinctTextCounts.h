// Distinct texts, each kept once with how often it occurred and in how many files, in the order in
// which each first occurred: what the unique matches and hosts reports count, and what the merge of
// such reports of batches of files sums.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/ReportPrinter.h"

namespace velmora {

class DistinctTextCounts {
public:
    // Counts one occurrence of text in the file numbered file. Files are numbered upwards from 1, and
    // all occurrences in one file are counted before those of the next.
    void CountOccurrence(std::string_view text, std::size_t file);

    // Adds counts of text made apart (over another batch of files). Returns false, changing nothing,
    // when a sum would not fit in 64 bits.
    bool AddCounts(std::string_view text, std::uint64_t occurrences, std::uint64_t files);

    // Appends "<occurrences> TAB <number of files> TAB <text> LF" per text, in order of first
    // occurrence, offering out to spill (when given) after each line. A text holding LF or TAB is
    // written as it is.
    void AppendLines(std::string& out, const SpillFn& spill) const;

    std::size_t Size() const { return m_entries.size(); }

private:
    struct Entry {
        std::string text;
        std::uint64_t occurrences = 0;
        std::uint64_t files = 0;
        std::size_t lastFile = 0;  // the last file in which the text occurred, 0 before the first
    };

    Entry& EntryOf(std::string_view text);

    std::deque<Entry> m_entries;  // in order of first occurrence; a deque never moves its entries
    std::unordered_map<std::string_view, std::size_t> m_index;  // keys view the entries' texts
};

}  // namespace velmora
