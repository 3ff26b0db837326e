// The distinct links of a set of result rows, each once, in the order of first occurrence, compared
// byte for byte, with how often and in how many files each stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/extraction.h"

namespace velmora {

struct DistinctLink {
    std::string url;
    std::uint64_t occurrences = 0;
    std::uint64_t files = 0;
    std::string firstFile;  // the caption of the first row that holds the link
};

class DistinctLinks {
public:
    // Counts the matches of a searched row; a pending row adds nothing.
    void AddRow(const ResultRow& row);
    // Counts the links of one file given as text; for rows that are not ResultRows.
    void AddFileLink(std::string_view file, std::string_view url);
    // Ends the current file: the next AddFileLink counts another file.
    void EndFile() { ++m_files; }

    const std::deque<DistinctLink>& Links() const { return m_links; }
    std::size_t Size() const { return m_links.size(); }
    const DistinctLink& operator[](std::size_t index) const { return m_links[index]; }

private:
    std::deque<DistinctLink> m_links;  // a deque never moves its entries, so the keys below stay valid
    std::unordered_map<std::string_view, std::size_t> m_index;
    std::deque<std::size_t> m_lastFile;  // per link, the file that counted it last
    std::size_t m_files = 1;             // the number of the current file; 0 is never a file
};

}  // namespace velmora
