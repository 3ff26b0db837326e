/*
 * Renders result rows as a text report, a CSV report or a clipboard summary, by appending to a
 * string. The two report builders estimate the size, reserve it once and then append row by row
 * through the same functions that a caller writing piece by piece uses, so both ways give the same
 * bytes. Only those row functions take a spill callback, which may empty the string between
 * matches.
 */
#include "core/reports.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <vector>

#include "fileio/AppError.h"
#include "fileio/FileDescriptor.h"
#include "fileio/FileWrite.h"

namespace velmora {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

void AppendLine(std::string& out, std::string_view label, std::string_view value) {
    out += label;
    out += value;
    out += kLineEnd;
}

// Lines 1 to 4 of a row's block, shared by the text report and the clipboard summary.
void AppendRowHeading(std::string& out, const ResultRow& row) {
    AppendLine(out, "File name: ", row.path);
    AppendLine(out, "Matches found: ", row.countText);
    AppendLine(out, "Time elapsed: ", row.elapsedText);
    AppendLine(out, "Status: ", row.statusText);
}

}  // namespace

// A quote inside a value is doubled, so that a file name or a match holding one cannot end its
// field early and shift the record's fields.
void AppendCsvValue(std::string& out, std::string_view value) {
    // Each pass copies up to and including a quote, adds the second one and drops that part from
    // value: a"b becomes a""b, with b left for the append after the loop.
    for (size_t quote = value.find('"'); quote != std::string_view::npos; quote = value.find('"')) {
        out.append(value.substr(0, quote + 1));
        out += '"';
        value.remove_prefix(quote + 1);
    }
    out.append(value);
}

namespace {

// The 2 is the CR LF after each match; a row without a match list counts as 0.
size_t MatchBytes(const ResultRow& row) {
    return row.matches ? row.matches->TotalBytes() + 2 * row.matches->Size() : 0;
}

}  // namespace

void AppendTextReportBlock(std::string& out, const ResultRow& row, const SpillFn& spill) {
    AppendRowHeading(out, row);
    out += "Matches:";
    out += kLineEnd;
    out += kLineEnd;
    // A row without a match list still gets its heading and closing "-", so every row has a block.
    if (row.matches) {
        for (const std::string_view match : *row.matches) {
            out += match;
            out += kLineEnd;
            if (spill) {
                spill(out);
            }
        }
    }
    out += '-';
    out += kLineEnd;
}

// A row with path a.txt, count 2 and matches x and y gives "a.txt";"2";"x LF y" and CR LF. The
// bare LF stays inside the quoted field; only the record ends in CR LF.
void AppendCsvRecord(std::string& out, const ResultRow& row, const SpillFn& spill) {
    out += '"';
    AppendCsvValue(out, row.path);
    out += "\";\"";
    AppendCsvValue(out, row.countText);
    out += "\";\"";
    if (row.matches) {
        // A flag tells the first match, because out cannot: it already holds earlier fields, or is
        // empty after a spill.
        bool first = true;
        for (const std::string_view match : *row.matches) {
            if (!first) {
                out += '\n';
            }
            first = false;
            AppendCsvValue(out, match);
            // The third field's quote is still open here, so a spilled piece is not a whole record
            // and the pieces must be written in order.
            if (spill) {
                spill(out);
            }
        }
    }
    out += '"';
    out += kLineEnd;
}

std::string BuildTextReport(const std::vector<ResultRow>& rows) {
    size_t size = 0;
    for (const ResultRow& row : rows) {
        // Only an estimate: a report that outgrows it makes the string grow and is still complete.
        size += 64 + row.path.size() + row.statusText.size() + MatchBytes(row);
    }
    std::string report;
    report.reserve(size);
    for (const ResultRow& row : rows) {
        AppendTextReportBlock(report, row);
    }
    return report;
}

std::string BuildCsvReport(const std::vector<ResultRow>& rows) {
    size_t size = CsvReportHeader.size();
    for (const ResultRow& row : rows) {
        // Doubled quotes are not counted here; they too only make the string grow.
        size += 16 + row.path.size() + MatchBytes(row);
    }
    std::string report;
    report.reserve(size);
    report += CsvReportHeader;
    for (const ResultRow& row : rows) {
        AppendCsvRecord(report, row);
    }
    return report;
}

std::string BuildClipboardSummary(const std::vector<ResultRow>& rows, const std::vector<bool>& selected) {
    std::string summary;
    // Stops at the shorter of the two lists, so a row without a flag counts as not selected.
    for (size_t index = 0; index < rows.size() && index < selected.size(); ++index) {
        if (selected[index]) {
            AppendRowHeading(summary, rows[index]);
            summary += '-';
            summary += kLineEnd;
        }
    }
    return summary;
}

}  // namespace velmora
