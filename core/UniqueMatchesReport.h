// The unique matches report: every distinct matched text of all rows once, in the order in which it
// first occurs (rows in order, matches in order), compared byte for byte, as
// "<occurrences> TAB <number of files> TAB <text> LF".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/DistinctTextCounts.h"
#include "core/ReportPrinter.h"

namespace velmora {

// A report of distinct texts taken from the rows' matches, with their counts. Nothing can be written
// before the last row has been seen, so the printer keeps each distinct text once with its two counts:
// its memory grows with the distinct texts, not with the matches or rows.
class DistinctTextsPrinter : public ReportPrinter {
public:
    void AppendRow(std::string& out, const ResultRow& row, std::string_view failure, const SpillFn& spill) final;
    void AppendEnd(std::string& out, const SpillFn& spill) final;

protected:
    // Counts the texts of a searched row, numbered from 1 in row order, into counts.
    virtual void CountRow(const ResultRow& row, std::size_t rowNumber, DistinctTextCounts& counts) = 0;

private:
    DistinctTextCounts m_counts;
    std::size_t m_rows = 0;
};

// Each match is a text of its own.
class UniqueMatchesPrinter final : public DistinctTextsPrinter {
protected:
    void CountRow(const ResultRow& row, std::size_t rowNumber, DistinctTextCounts& counts) override;
};

}  // namespace velmora
