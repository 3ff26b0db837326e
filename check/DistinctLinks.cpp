/*
 * Merges links by URL, counting occurrences and the files they appear in.
 */
#include "check/DistinctLinks.h"

namespace velmora {

void DistinctLinks::AddRow(const ResultRow& row) {
    if (!row.matches) {
        return;
    }
    row.matches->ForEach([this, &row](std::string_view match) { AddFileLink(row.path, match); });
    EndFile();
}

void DistinctLinks::AddFileLink(std::string_view file, std::string_view url) {
    auto found = m_index.find(url);
    if (found == m_index.end()) {
        m_links.push_back(DistinctLink{std::string(url), 0, 0, std::string(file)});
        // Zero means no file yet, so m_files must be nonzero here for the link's first file to
        // count.
        m_lastFile.push_back(0);
        found = m_index.emplace(m_links.back().url, m_links.size() - 1).first;
    }
    DistinctLink& link = m_links[found->second];
    ++link.occurrences;
    // Three matches in one file add 3 to occurrences but 1 to files.
    if (m_lastFile[found->second] != m_files) {
        m_lastFile[found->second] = m_files;
        ++link.files;
    }
}

}  // namespace velmora
