#include "core/UniqueMatchesReport.h"

namespace velmora {

void UniqueMatchesPrinter::AppendRow(std::string&, const ResultRow& row, std::string_view, const SpillFn&) {
    const std::size_t rowNumber = ++m_rows;  // from 1, so that no text has counted this row yet
    if (!row.matches) {
        return;
    }
    for (const std::string_view match : *row.matches) {
        m_counts.CountOccurrence(match, rowNumber);
    }
}

void UniqueMatchesPrinter::AppendEnd(std::string& out, const SpillFn& spill) {
    m_counts.AppendLines(out, spill);
}

}  // namespace velmora
