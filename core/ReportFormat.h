// The report formats that the window's Save dialog and velmora-extract share: one table of what each
// format is called, the one place that picks a format's printer, and the whole report in one text.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReportPrinter.h"

namespace velmora {

enum class ReportFormat { Text, Csv, Matches, Unique, JsonLines, Hosts, Hits };

struct ReportFormatInfo {
    ReportFormat format;
    std::string_view name;        // velmora-extract's --format value
    std::string_view help;        // velmora-extract's --help description; LF breaks it into lines
    std::string_view saveFilter;  // the Save dialog's filter; empty when the window does not offer the format
    std::string_view extension;   // what Save appends to a name that lacks it
};

// Every format, in the order of the Save dialog's filters and of --help.
std::span<const ReportFormatInfo> ReportFormats();

// Choices that only the command line offers; the defaults give the reports the window saves.
struct ReportOptions {
    bool csvHeader = true;  // false: the CSV report starts with its first record, so that reports concatenate
    // What the format "matches" writes before each match, in this order, each followed by ':': the
    // row's caption, the match's line, its column and its offset in the text searched.
    bool withFilename = false;
    bool lineNumber = false;
    bool column = false;
    bool byteOffset = false;
};

// What the search of each row must work out beside the matches for a report.
MatchDetail DetailForReport(ReportFormat format, const ReportOptions& options);

// The one place that picks the printer of a format.
std::unique_ptr<ReportPrinter> MakeReportPrinter(ReportFormat format, const ReportOptions& options = {});

// The whole report of rows in one text, as Save writes it and Print prints it; the one way the window
// renders a report.
std::string BuildReport(ReportFormat format, const std::vector<ResultRow>& rows);

}  // namespace velmora
