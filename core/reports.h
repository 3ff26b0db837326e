// The three renderings of the result rows that the window hands on: the text report, the CSV report
// and the clipboard summary, byte for byte. The reports come from the same printers that Save and
// velmora-extract use (core/ReportFormat); writing one to a file is fileio/FileWrite's.
#pragma once

#include <string>
#include <vector>

#include "core/extraction.h"

namespace velmora {

// Per row: "File name: ", "Matches found: ", "Time elapsed: ", "Status: ", "Matches:", an empty
// line, one line per match, "-"; every line ends in CR LF.
std::string BuildTextReport(const std::vector<ResultRow>& rows);

// "File name;Matches found;Matches" CR LF, then per row "path";"count";"match LF match..." CR LF.
// A double quote inside a value is written doubled, so every record splits into its three fields.
std::string BuildCsvReport(const std::vector<ResultRow>& rows);

// Lines 1 to 4 and "-" of the text report's block, for each row whose flag in selected is set.
std::string BuildClipboardSummary(const std::vector<ResultRow>& rows, const std::vector<bool>& selected);

}  // namespace velmora
