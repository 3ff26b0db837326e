#include "core/UniqueMatchesReport.h"

namespace velmora {

void UniqueMatchesPrinter::AppendRow(std::string&, const ResultRow& row, std::string_view, const SpillFn&) {
    const std::size_t rowNumber = ++m_rows;  // from 1, so that no entry has counted this row yet
    if (!row.matches) {
        return;
    }
    for (const std::string_view match : *row.matches) {
        auto found = m_index.find(match);
        if (found == m_index.end()) {
            m_entries.push_back(Entry{std::string(match)});
            found = m_index.emplace(m_entries.back().text, m_entries.size() - 1).first;
        }
        Entry& entry = m_entries[found->second];
        ++entry.occurrences;
        if (entry.lastRow != rowNumber) {
            entry.lastRow = rowNumber;
            ++entry.files;
        }
    }
}

void UniqueMatchesPrinter::AppendEnd(std::string& out, const SpillFn& spill) {
    for (const Entry& entry : m_entries) {
        out += std::to_string(entry.occurrences);
        out += '\t';
        out += std::to_string(entry.files);
        out += '\t';
        out += entry.text;  // a custom text may hold LF or TAB; it is written as it is
        out += '\n';
        if (spill) {
            spill(out);
        }
    }
}

}  // namespace velmora
