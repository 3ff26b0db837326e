// The unique matches report: every distinct matched text of all rows once, in the order in which it
// first occurs (rows in order, matches in order), compared byte for byte, as
// "<occurrences> TAB <number of files> TAB <text> LF".
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/ReportPrinter.h"

namespace velmora {

// Nothing can be written before the last row has been seen, so the printer keeps each distinct text
// once with its two counts: its memory grows with the distinct texts, not with the matches or rows.
class UniqueMatchesPrinter final : public ReportPrinter {
public:
    void AppendRow(std::string& out, const ResultRow& row, std::string_view failure, const SpillFn& spill) override;
    void AppendEnd(std::string& out, const SpillFn& spill) override;

private:
    struct Entry {
        std::string text;
        std::uint64_t occurrences = 0;
        std::uint64_t files = 0;
        std::size_t lastRow = 0;  // the row that counted the entry's last file
    };

    std::deque<Entry> m_entries;  // in order of first occurrence; a deque never moves its entries
    std::unordered_map<std::string_view, std::size_t> m_index;  // keys view the entries' texts
    std::size_t m_rows = 0;
};

}  // namespace velmora
