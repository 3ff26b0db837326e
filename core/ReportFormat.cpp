#include "core/ReportFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include <array>

#include "core/DecimalDigits.h"
#include "core/HitsReport.h"
#include "core/HostsReport.h"
#include "core/JsonLinesReport.h"
#include "core/TextCsvReport.h"
#include "core/TwoThreadRender.h"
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

// Writes a report's lines straight into the end of its buffer: millions of short matches cost less
// when room is made a block at a time and filled in place than when each field is appended. The
// buffer is offered for emptying once it grew by a good block, not after every match.
class InPlaceWriter {
public:
    // expected: about how many bytes will be written. Room is made for no more than that at first,
    // since every byte of it is cleared: a tree of small files has a row for each.
    InPlaceWriter(std::string& out, const SpillFn& spill, size_t expected)
        : m_out(out), m_spill(spill), m_used(out.size()) {
        m_out.resize(m_used + std::min(expected, kSpillEvery));
    }
    ~InPlaceWriter() { m_out.resize(m_used); }
    InPlaceWriter(const InPlaceWriter&) = delete;
    InPlaceWriter& operator=(const InPlaceWriter&) = delete;

    // Where up to bytes may be written; Wrote is then told where the writing ended.
    char* Room(size_t bytes) {
        if (m_out.size() - m_used < bytes) {
            m_out.resize(m_used);
            if (m_spill) {
                m_spill(m_out);
                m_used = m_out.size();
            }
            m_out.resize(m_used + std::max(kSpillEvery, bytes));
        }
        return m_out.data() + m_used;
    }
    void Wrote(const char* end) { m_used = static_cast<size_t>(end - m_out.data()); }

private:
    static constexpr size_t kSpillEvery = size_t{64} << 10;
    std::string& m_out;
    const SpillFn& m_spill;
    size_t m_used;
};

// The most bytes a number field takes: its digits and a colon.
constexpr size_t kNumberFieldBytes = kMostDecimalDigits + 1;

// Writes value in decimal and a colon at to; returns the end.
char* WriteNumberField(char* to, uint64_t value) {
    char* end = WriteDecimal(to, value);
    *end = ':';
    return end + 1;
}

// As WriteNumberField, with digits kept from the number written before.
char* WriteNumberField(char* to, uint64_t value, RisingDecimal& digits) {
    char* end = digits.Write(to, value);
    *end = ':';
    return end + 1;
}

// Every match on a line of its own, ended by LF, row after row; with options, its caption, line,
// column and offset before it.
class MatchesPrinter final : public ReportPrinter {
public:
    explicit MatchesPrinter(const ReportOptions& options) : m_options(options) {}

    void AppendRow(std::string& out, const ResultRow& row, std::string_view, const SpillFn& spill) override {
        if (!row.matches || row.matches->Empty()) {
            return;
        }
        if (m_options.withFilename || m_options.lineNumber || m_options.column || m_options.byteOffset) {
            AppendPlacedMatches(out, row, spill);
            return;
        }
        InPlaceWriter writer(out, spill, row.matches->TotalBytes() + row.matches->Size());
        row.matches->ForEach([&](std::string_view match) {
            char* at = writer.Room(match.size() + 1);
            CopyShortText(at, match);
            at += match.size();
            *at++ = '\n';
            writer.Wrote(at);
        });
    }

private:
    void AppendPlacedMatches(std::string& out, const ResultRow& row, const SpillFn& spill) const {
        RenderOnTwoThreads(
            row.matches->Size(), kMatchesPerRange,
            [&](size_t first, size_t last, std::string& text, const SpillFn& textSpill) {
                AppendPlacedRange(text, row, first, last, textSpill);
            },
            out, spill);
    }

    // The lines of the matches of row from first up to last (not included).
    void AppendPlacedRange(std::string& out, const ResultRow& row, size_t first, size_t last,
                           const SpillFn& spill) const {
        const bool withPlaces = (m_options.lineNumber || m_options.column) && row.places;
        std::optional<MatchPlaces::Reader> places;
        if (withPlaces) {
            places.emplace(*row.places, first);
        }
        const std::string_view caption = m_options.withFilename ? std::string_view(row.path) : std::string_view{};
        // The most bytes of a line beside its match: caption, three numbers, their colons and the LF.
        const size_t fieldBytes = caption.size() + 1 + 3 * kNumberFieldBytes + 1;
        const size_t count = last - first;
        RisingDecimal lines;
        RisingDecimal offsets;
        InPlaceWriter writer(out, spill, row.matches->TotalBytes() / row.matches->Size() * count + count * fieldBytes);
        row.matches->ForEachPlacedIn(first, last, [&](std::string_view match, uint64_t offset) {
            char* at = writer.Room(fieldBytes + match.size());
            if (m_options.withFilename) {
                std::memcpy(at, caption.data(), caption.size());
                at += caption.size();
                *at++ = ':';
            }
            if (places) {
                const LinePlace place = places->Next();
                if (m_options.lineNumber) {
                    at = WriteNumberField(at, place.line, lines);
                }
                if (m_options.column) {
                    at = WriteNumberField(at, place.column);
                }
            }
            if (m_options.byteOffset) {
                at = WriteNumberField(at, offset, offsets);
            }
            CopyShortText(at, match);
            at += match.size();
            *at++ = '\n';
            writer.Wrote(at);
        });
    }

    // About a block of report lines: a range's text is handed over in one piece.
    static constexpr size_t kMatchesPerRange = size_t{1} << 15;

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
