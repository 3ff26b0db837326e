// The text report (what Save writes and Print prints) and the CSV report as printers, byte for byte,
// and the heading of a row that the clipboard summary shares with the text report.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReportPrinter.h"

namespace velmora {

// Lines 1 to 4 of a row's block: "File name: ", "Matches found: ", "Time elapsed: ", "Status: ", each
// with the row's text and CR LF.
void AppendRowHeading(std::string& out, const ResultRow& row);

// The text report's block of one row, appended to out: the heading, "Matches:", an empty line, one
// line per match, "-"; every line ends in CR LF. The blocks in row order are the text report.
void AppendTextReportBlock(std::string& out, const ResultRow& row, const SpillFn& spill = {});

// The CSV report's first line, CR LF included.
inline constexpr std::string_view CsvReportHeader = "File name;Matches found;Matches\r\n";

// A value of a CSV record, appended to out without its quotes: a quote inside it is doubled.
void AppendCsvValue(std::string& out, std::string_view value);

// The CSV record of one row, appended to out: "path";"count";"match LF match..." CR LF. A double quote
// inside a value is written doubled, so every record splits into its three fields. The header and the
// records in row order are the CSV report.
void AppendCsvRecord(std::string& out, const ResultRow& row, const SpillFn& spill = {});

class TextReportPrinter final : public ReportPrinter {
public:
    size_t SizeHint(const std::vector<ResultRow>& rows) const override;
    void AppendRow(std::string& out, const ResultRow& row, std::string_view failure, const SpillFn& spill) override;
};

class CsvReportPrinter final : public ReportPrinter {
public:
    // header false: the report starts with its first record, so that reports concatenate.
    explicit CsvReportPrinter(bool header) : m_header(header) {}
    size_t SizeHint(const std::vector<ResultRow>& rows) const override;
    void AppendStart(std::string& out) override;
    void AppendRow(std::string& out, const ResultRow& row, std::string_view failure, const SpillFn& spill) override;

private:
    bool m_header;
};

}  // namespace velmora
