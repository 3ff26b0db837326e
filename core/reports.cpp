#include "core/reports.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/AppError.h"
#include "core/FileDescriptor.h"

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

// A quote inside a value is doubled, so that a file name or a match holding one cannot end its
// field early and shift the record's fields.
void AppendCsvValue(std::string& out, std::string_view value) {
    for (size_t quote = value.find('"'); quote != std::string_view::npos; quote = value.find('"')) {
        out.append(value.substr(0, quote + 1));
        out += '"';
        value.remove_prefix(quote + 1);
    }
    out.append(value);
}

size_t MatchBytes(const ResultRow& row) {
    return row.matches ? row.matches->TotalBytes() + 2 * row.matches->Size() : 0;
}

// The OS's description of an error as one clause: no trailing blanks, line breaks or full stops.
std::string ErrorReason(int errorNumber) {
    std::string reason = SystemErrorText(errorNumber);
    while (!reason.empty() &&
           (reason.back() == ' ' || reason.back() == '\r' || reason.back() == '\n' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason;
}

}  // namespace

void AppendTextReportBlock(std::string& out, const ResultRow& row) {
    AppendRowHeading(out, row);
    out += "Matches:";
    out += kLineEnd;
    out += kLineEnd;
    if (row.matches) {
        for (const std::string_view match : *row.matches) {
            out += match;
            out += kLineEnd;
        }
    }
    out += '-';
    out += kLineEnd;
}

void AppendCsvRecord(std::string& out, const ResultRow& row) {
    out += '"';
    AppendCsvValue(out, row.path);
    out += "\";\"";
    AppendCsvValue(out, row.countText);
    out += "\";\"";
    if (row.matches) {
        bool first = true;
        for (const std::string_view match : *row.matches) {
            if (!first) {
                out += '\n';
            }
            first = false;
            AppendCsvValue(out, match);
        }
    }
    out += '"';
    out += kLineEnd;
}

std::string BuildTextReport(const std::vector<ResultRow>& rows) {
    size_t size = 0;
    for (const ResultRow& row : rows) {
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
    for (size_t index = 0; index < rows.size() && index < selected.size(); ++index) {
        if (selected[index]) {
            AppendRowHeading(summary, rows[index]);
            summary += '-';
            summary += kLineEnd;
        }
    }
    return summary;
}

void WriteAllBytes(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw AppError("Stream write error");
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

void WriteFileText(std::string_view bytes, const std::string& fileName) {
    FileDescriptor file(open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.IsOpen()) {
        throw AppError("Cannot create file \"" + FullPath(fileName) + "\". " + ErrorReason(errno));
    }
    WriteAllBytes(file.Get(), bytes);  // on failure the descriptor closes on the way out
    // A file system that defers writing reports a failure only here.
    if (!file.Close()) {
        throw AppError("Stream write error");
    }
}

}  // namespace velmora
