/*
 * Counts the matches of each row as it arrives and writes nothing until AppendEnd, when m_counts
 * gives out its lines.
 */
#include "core/UniqueMatchesReport.h"

namespace velmora {

void DistinctTextsPrinter::AppendRow(std::string&, const ResultRow& row, std::string_view, const SpillFn&) {
    const std::size_t rowNumber = ++m_rows;  // from 1, so that no text has counted this row yet
    if (row.matches) {
        CountRow(row, rowNumber, m_counts);
    }
}

void DistinctTextsPrinter::AppendEnd(std::string& out, const SpillFn& spill) {
    m_counts.AppendLines(out, spill);
}

// Repeats within a row pass the same rowNumber, which lets occurrences and files be counted apart.
void UniqueMatchesPrinter::CountRow(const ResultRow& row, std::size_t rowNumber, DistinctTextCounts& counts) {
    for (const std::string_view match : *row.matches) {
        counts.CountOccurrence(match, rowNumber);
    }
}

}  // namespace velmora
