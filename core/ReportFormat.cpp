#include "core/ReportFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include <array>

#include "core/HitsReport.h"
#include "core/HostsReport.h"
#include "core/JsonLinesReport.h"
#include "core/TextCsvReport.h"
#include "core/UniqueMatchesReport.h"

namespace velmora {

namespace {

constexpr std::array kFormats{
    ReportFormatInfo{ReportFormat::Text, "text", "the text report (default)", "Text files (*.txt)", ".txt"},
    ReportFormatInfo{ReportFormat::Csv, "csv", "the CSV report", "Comma Separated Values (*.csv)", ".csv"},
    ReportFormatInfo{ReportFormat::Matches, "matches", "every match on a line of its own, file by file", "", ""},
    ReportFormatInfo{ReportFormat::Unique, "unique",
                     "each distinct match once, in the order found: occurrences TAB\n"
                     "number of files TAB text LF (a custom text holding LF or TAB\n"
                     "is written as it is)",
                     "Unique matches (*.txt)", ".txt"},
    ReportFormatInfo{ReportFormat::Hosts, "hosts",
                     "each distinct host that links point to, lower-cased, without\n"
                     "user and port, as in 'unique' (numbers and custom texts give\n"
                     "none)",
                     "Hosts (*.txt)", ".txt"},
    ReportFormatInfo{ReportFormat::JsonLines, "jsonl",
                     "one JSON object per file and line: path, count, elapsed,\n"
                     "elapsed_ms, status, error (failed files only), matches; a\n"
                     "text that is not UTF-8 is {\"bytes\": \"<base64>\"}",
                     "", ""},
    ReportFormatInfo{ReportFormat::Hits, "hits",
                     "one JSON object per match and line: path, line, column,\n"
                     "offset, text, and before and after it on its line up to\n"
                     "80 bytes each; failed files give path and error",
                     "", ""},
};

// Copies size bytes, between one Word and two, as the Word at the start and the one at the end,
// which overlap: only the bytes of the text are read and written.
template <class Word>
void CopyAsTwoWords(char* to, const char* from, size_t size) {
    Word head = 0;
    Word tail = 0;
    std::memcpy(&head, from, sizeof(Word));
    std::memcpy(&tail, from + size - sizeof(Word), sizeof(Word));
    std::memcpy(to, &head, sizeof(Word));
    std::memcpy(to + size - sizeof(Word), &tail, sizeof(Word));
}

// Copies a short text without a call into the C library, which costs more than the copy itself for
// the few bytes of a typical match.
inline void CopyShortText(char* to, std::string_view text) {
    const size_t size = text.size();
    if (size >= 8 && size <= 16) {
        CopyAsTwoWords<uint64_t>(to, text.data(), size);
    } else if (size >= 4 && size < 8) {
        CopyAsTwoWords<uint32_t>(to, text.data(), size);
    } else if (size < 4) {
        for (size_t i = 0; i < size; ++i) {
            to[i] = text[i];
        }
    } else {
        std::memcpy(to, text.data(), size);
    }
}

// Appends value in decimal and a colon.
void AppendNumberField(std::string& out, uint64_t value) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    out.append(digits, end);
    out += ':';
}

// Every match on a line of its own, ended by LF, row after row; with options, its caption, line,
// column and offset before it.
class MatchesPrinter final : public ReportPrinter {
public:
    explicit MatchesPrinter(const ReportOptions& options) : m_options(options) {}

    void AppendRow(std::string& out, const ResultRow& row, std::string_view, const SpillFn& spill) override {
        if (!row.matches) {
            return;
        }
        if (m_options.withFilename || m_options.lineNumber || m_options.column || m_options.byteOffset) {
            AppendPlacedMatches(out, row, spill);
            return;
        }
        // The buffer is offered for emptying once it grew by a good block, not after every match:
        // a file can hold millions of short ones. Room is made a block at a time and filled in place.
        constexpr size_t kSpillEvery = size_t{64} << 10;
        size_t used = out.size();
        out.resize(used + kSpillEvery);
        row.matches->ForEach([&](std::string_view match) {
            if (out.size() - used < match.size() + 1) {
                out.resize(used);
                if (spill) {
                    spill(out);
                    used = out.size();
                }
                out.resize(used + std::max(kSpillEvery, match.size() + 1));
            }
            CopyShortText(out.data() + used, match);
            used += match.size();
            out[used++] = '\n';
        });
        out.resize(used);
    }

private:
    void AppendPlacedMatches(std::string& out, const ResultRow& row, const SpillFn& spill) const {
        constexpr size_t kSpillAt = size_t{64} << 10;
        const bool places = (m_options.lineNumber || m_options.column) && row.places;
        size_t index = 0;
        row.matches->ForEachPlaced([&](std::string_view match, uint64_t offset) {
            if (m_options.withFilename) {
                out += row.path;
                out += ':';
            }
            if (places) {
                const LinePlace place = row.places->Place(index);
                if (m_options.lineNumber) {
                    AppendNumberField(out, place.line);
                }
                if (m_options.column) {
                    AppendNumberField(out, place.column);
                }
            }
            if (m_options.byteOffset) {
                AppendNumberField(out, offset);
            }
            out += match;
            out += '\n';
            ++index;
            if (spill && out.size() >= kSpillAt) {
                spill(out);
            }
        });
    }

    ReportOptions m_options;
};

}  // namespace

std::span<const ReportFormatInfo> ReportFormats() {
    return kFormats;
}

std::unique_ptr<ReportPrinter> MakeReportPrinter(ReportFormat format, const ReportOptions& options) {
    switch (format) {
        case ReportFormat::Csv:
            return std::make_unique<CsvReportPrinter>(options.csvHeader);
        case ReportFormat::Matches:
            return std::make_unique<MatchesPrinter>(options);
        case ReportFormat::Unique:
            return std::make_unique<UniqueMatchesPrinter>();
        case ReportFormat::JsonLines:
            return std::make_unique<JsonLinesPrinter>();
        case ReportFormat::Hits:
            return std::make_unique<HitsPrinter>();
        case ReportFormat::Hosts:
            return std::make_unique<HostsPrinter>();
        case ReportFormat::Text:
            break;
    }
    return std::make_unique<TextReportPrinter>();
}

MatchDetail DetailForReport(ReportFormat format, const ReportOptions& options) {
    if (format == ReportFormat::Hits) {
        return MatchDetail::PlacesAndContext;
    }
    if (format == ReportFormat::Matches && (options.lineNumber || options.column)) {
        return MatchDetail::Places;
    }
    return MatchDetail::None;
}

std::string BuildReport(ReportFormat format, const std::vector<ResultRow>& rows) {
    const std::unique_ptr<ReportPrinter> printer = MakeReportPrinter(format);
    std::string report;
    report.reserve(printer->SizeHint(rows));
    printer->AppendStart(report);
    for (const ResultRow& row : rows) {
        printer->AppendRow(report, row, {}, {});
    }
    printer->AppendEnd(report, {});
    return report;
}

}  // namespace velmora
