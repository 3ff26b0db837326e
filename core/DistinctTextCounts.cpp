/*
 * Keeps one entry per distinct text in a deque, in order of first occurrence, and a hash index
 * from text to position. Both ways of counting go through EntryOf, which adds a text at its first
 * use.
 */
#include "core/DistinctTextCounts.h"

#include <limits>

namespace velmora {

DistinctTextCounts::Entry& DistinctTextCounts::EntryOf(std::string_view text) {
    auto found = m_index.find(text);
    if (found == m_index.end()) {
        // The key must view the entry's own string, since the caller's text may be gone by the
        // next call.
        m_entries.push_back(Entry{std::string(text)});
        found = m_index.emplace(m_entries.back().text, m_entries.size() - 1).first;
    }
    return m_entries[found->second];
}

void DistinctTextCounts::CountOccurrence(std::string_view text, std::size_t file) {
    Entry& entry = EntryOf(text);
    ++entry.occurrences;
    // Occurrences in files 1, 1 and 2 give three occurrences but two files.
    if (entry.lastFile != file) {
        entry.lastFile = file;
        ++entry.files;
    }
}

bool DistinctTextCounts::AddCounts(std::string_view text, std::uint64_t occurrences, std::uint64_t files) {
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    // Both sums are checked before either changes, by subtraction because the addition itself
    // would wrap. A new text starts from zero and cannot overflow.
    if (const auto found = m_index.find(text); found != m_index.end()) {
        const Entry& entry = m_entries[found->second];
        if (occurrences > kMost - entry.occurrences || files > kMost - entry.files) {
            return false;
        }
    }
    Entry& entry = EntryOf(text);
    entry.occurrences += occurrences;
    entry.files += files;
    return true;
}

void DistinctTextCounts::AppendLines(std::string& out, const SpillFn& spill) const {
    for (const Entry& entry : m_entries) {
        out += std::to_string(entry.occurrences);
        out += '\t';
        out += std::to_string(entry.files);
        out += '\t';
        out += entry.text;
        out += '\n';
        if (spill) {
            spill(out);
        }
    }
}

}  // namespace velmora
