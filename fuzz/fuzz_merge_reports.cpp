// Fuzzing of the merge of unique matches and hosts reports (velmora-extract --merge-unique): any bytes,
// cut into up to four reports and fed in pieces of any size, merge as a plain reading of the line
// rules says, or are refused with the same report and line; a merged report merges into itself.
// Input: the piece size, the number of reports before the last, each as a short string, then the last.
#include <clocale>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "core/CountedReportMerge.h"
#include "fileio/AppError.h"

namespace {

using velmora::fuzzing::Require;

std::optional<std::uint64_t> ReferenceNumber(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9' || __builtin_mul_overflow(value, 10, &value) ||
            __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value)) {
            return std::nullopt;
        }
    }
    return value;
}

struct Counted {
    std::string text;
    std::uint64_t occurrences;
    std::uint64_t files;
};

// The merged report, or the message that refuses the input.
std::string ReferenceMerge(const std::vector<std::string_view>& reports) {
    std::vector<Counted> merged;  // inputs are small: a linear search will do
    for (std::size_t report = 0; report < reports.size(); ++report) {
        std::string_view rest = reports[report];
        for (std::uint64_t line = 1; !rest.empty(); ++line) {
            const std::string where = "Cannot merge \"r" + std::to_string(report) + "\", line " + std::to_string(line);
            const std::size_t end = rest.find('\n');
            if (end == std::string_view::npos) {
                return where + ": the last line has no line end; was the report cut short?";
            }
            const std::string_view text = rest.substr(0, end);
            rest.remove_prefix(end + 1);
            const std::size_t tab1 = text.find('\t');
            const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : text.find('\t', tab1 + 1);
            const std::optional<std::uint64_t> occurrences =
                tab2 == std::string_view::npos ? std::nullopt : ReferenceNumber(text.substr(0, tab1));
            const std::optional<std::uint64_t> files =
                occurrences ? ReferenceNumber(text.substr(tab1 + 1, tab2 - tab1 - 1)) : std::nullopt;
            if (!files || *files == 0 || *files > *occurrences) {
                return where + ": not <occurrences> TAB <number of files> TAB <text>";
            }
            Counted counted{std::string(text.substr(tab2 + 1)), *occurrences, *files};
            bool found = false;
            for (Counted& entry : merged) {
                if (entry.text == counted.text) {
                    found = true;
                    if (__builtin_add_overflow(entry.occurrences, counted.occurrences, &entry.occurrences) ||
                        __builtin_add_overflow(entry.files, counted.files, &entry.files)) {
                        return where + ": the counts add up to more than 64 bits hold";
                    }
                }
            }
            if (!found) {
                merged.push_back(std::move(counted));
            }
        }
    }
    std::string out;
    for (const Counted& entry : merged) {
        out += std::to_string(entry.occurrences) + "\t" + std::to_string(entry.files) + "\t" + entry.text + "\n";
    }
    return out;
}

std::string Merge(const std::vector<std::string_view>& reports, std::size_t pieceBytes) {
    velmora::CountedReportMerger merger;
    try {
        for (std::size_t report = 0; report < reports.size(); ++report) {
            merger.BeginReport("\"r" + std::to_string(report) + "\"");
            for (std::size_t at = 0; at < reports[report].size(); at += pieceBytes) {
                merger.Feed(reports[report].substr(at, pieceBytes));
            }
            merger.EndReport();
        }
    } catch (const velmora::AppError& error) {
        return error.what();
    }
    std::string out;
    merger.AppendReport(out, {});
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzzing::FuzzInput input(data, size);
    const std::size_t pieceBytes = input.TakeByte() + 1;
    std::vector<std::string_view> reports(input.TakeByte() % 4);
    for (std::string_view& report : reports) {
        report = input.TakeShortString();
    }
    reports.push_back(input.TakeRest());

    const std::string expected = ReferenceMerge(reports);
    const std::string merged = Merge(reports, pieceBytes);
    Require(merged == expected, "the merge differs from the reference reading");
    if (!merged.starts_with("Cannot merge")) {
        Require(Merge({merged}, pieceBytes) == merged, "a merged report does not merge into itself");
    }
    return 0;
}
