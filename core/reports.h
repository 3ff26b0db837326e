// The three renderings of the result rows (text report, CSV report, clipboard summary), byte for
// byte, and the writing of a report to a file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/extraction.h"
#include "fileio/FileWrite.h"

namespace velmora {

// Per row: "File name: ", "Matches found: ", "Time elapsed: ", "Status: ", "Matches:", an empty
// line, one line per match, "-"; every line ends in CR LF.
std::string BuildTextReport(const std::vector<ResultRow>& rows);

// "File name;Matches found;Matches" CR LF, then per row "path";"count";"match LF match..." CR LF.
// A double quote inside a value is written doubled, so every record splits into its three fields.
std::string BuildCsvReport(const std::vector<ResultRow>& rows);

// Called with the text built so far after each match of a row (and each line of a report's end), so
// that a caller writing a report piece by piece can empty it: a row of millions of matches is then
// never held whole.
using SpillFn = std::function<void(std::string& out)>;

// The text report's block of one row, appended to out: a report too large to hold can be written
// block by block, and the blocks in row order are the text report.
void AppendTextReportBlock(std::string& out, const ResultRow& row, const SpillFn& spill = {});

// The CSV report's first line, CR LF included.
inline constexpr std::string_view CsvReportHeader = "File name;Matches found;Matches\r\n";

// A value of a CSV record, appended to out without its quotes: a quote inside it is doubled.
void AppendCsvValue(std::string& out, std::string_view value);

// The CSV record of one row, appended to out: the header and the records in row order are the CSV report.
void AppendCsvRecord(std::string& out, const ResultRow& row, const SpillFn& spill = {});

// Lines 1 to 4 and "-" of the text report's block, for each row whose flag in selected is set.
std::string BuildClipboardSummary(const std::vector<ResultRow>& rows, const std::vector<bool>& selected);

}  // namespace velmora
