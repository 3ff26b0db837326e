/*
 * Checks how one line of a counted report is parsed and how several reports add up to one. A table
 * of lines settles which of them are accepted. The merging tests share a helper that names the
 * reports, cuts them into pieces and feeds them to one merger, so a result can be checked for
 * several piece sizes. Merged text must equal the report built from the rows at once, and bad
 * input must give an exact message.
 */
#include "core/CountedReportMerge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReportFormat.h"
#include "core/patterns.h"
#include "fileio/AppError.h"
#include "tests/core/FinishedRow.h"

namespace velmora {
namespace {

using namespace std::string_literals;

// Accepted counts are plain decimal digits that fit 64 bits, with 1 <= files <= occurrences.
// Leading zeros pass; signs, blanks and 0x do not.
TEST(ParseCountedLine, TwoCountsThenTheText) {
    const struct {
        std::string_view line;
        std::optional<std::uint64_t> occurrences;  // none: not a report line
        std::uint64_t files;
        std::string_view text;
    } cases[] = {
        {"3\t2\thttp://a/", 3, 2, "http://a/"},
        {"1\t1\t", 1, 1, ""},
        {"2\t1\ta\tb\t", 2, 1, "a\tb\t"},  // a custom text may hold TABs
        {"5\t5\t\xe9\xff\r", 5, 5, "\xe9\xff\r"},
        {"18446744073709551615\t1\tx", 18446744073709551615ULL, 1, "x"},
        {"007\t7\tx", 7, 7, "x"},
        {"", std::nullopt, 0, ""},
        {"x", std::nullopt, 0, ""},
        {"3\t2", std::nullopt, 0, ""},
        {"3\t2 x", std::nullopt, 0, ""},
        {"3 2\tx", std::nullopt, 0, ""},
        {"\t1\tx", std::nullopt, 0, ""},
        {"1\t\tx", std::nullopt, 0, ""},
        {"-1\t1\tx", std::nullopt, 0, ""},
        {"+1\t1\tx", std::nullopt, 0, ""},
        {" 1\t1\tx", std::nullopt, 0, ""},
        {"1 \t1\tx", std::nullopt, 0, ""},
        {"0x1\t1\tx", std::nullopt, 0, ""},
        {"18446744073709551616\t1\tx", std::nullopt, 0, ""},  // 2^64
        {"0\t0\tx", std::nullopt, 0, ""},                     // no report counts nothing
        {"1\t0\tx", std::nullopt, 0, ""},
        {"1\t2\tx", std::nullopt, 0, ""},  // more files than occurrences: columns swapped
        {"File name;Matches found;Matches\r", std::nullopt, 0, ""},
    };
    for (const auto& c : cases) {
        const std::optional<CountedLine> parsed = ParseCountedLine(c.line);
        // Ends the test on a mismatch, so that below a parsed result implies a value in
        // c.occurrences and dereferencing it is defined.
        ASSERT_EQ(parsed.has_value(), c.occurrences.has_value()) << ::testing::PrintToString(std::string(c.line));
        if (parsed) {
            EXPECT_EQ(parsed->occurrences, *c.occurrences);
            EXPECT_EQ(parsed->files, c.files);
            EXPECT_EQ(parsed->text, c.text);
        }
    }
}

// Takes the reports in order through BeginReport, Feed and EndReport and returns the merged text.
// A report of 17 bytes with pieceBytes 7 is fed as 7, 7 and 3 bytes. pieceBytes must be at least
// 1: with 0 nothing is removed from rest and the loop does not end.
std::string Merge(const std::vector<std::string>& reports, size_t pieceBytes) {
    CountedReportMerger merger;
    for (size_t index = 0; index < reports.size(); ++index) {
        // The quotes belong to the name, so they show up in the expected error messages.
        merger.BeginReport("\"batch" + std::to_string(index) + "\"");
        std::string_view rest = reports[index];
        while (!rest.empty()) {
            merger.Feed(rest.substr(0, pieceBytes));
            // substr shortens the last piece by itself, but remove_prefix beyond the end is
            // undefined, hence the min.
            rest.remove_prefix(std::min(pieceBytes, rest.size()));
        }
        merger.EndReport();
    }
    std::string merged;
    merger.AppendReport(merged, {});
    return merged;
}

ResultRow LinkRow(std::initializer_list<std::string_view> links) {
    ResultRow row = testing::FinishedRow("/in/f", links);
    row.pattern = PatternForSearchType(3, "");
    return row;
}

// Batches split the rows; whichever the cut, and however the reports reach the merge, the merged
// reports are the report of all rows at once.
TEST(CountedReportMerger, BatchReportsMergeIntoTheReportOfOneRun) {
    // The rows repeat links within a row and across rows, so counts from different batches must be
    // added up. They also mix case, a TAB, a byte above 0x7f and a NUL; that link needs its length
    // of 12, or it would end at the NUL after 8 bytes.
    const std::vector<ResultRow> rows = {
        LinkRow({"http://b/1", "http://A/x", "http://b/1"}),
        NewResultRow("/in/pending", PatternForSearchType(3, "")),
        LinkRow({}),
        LinkRow({"http://a/x", "http://u@b:8/1", std::string_view("http://n\0ul/", 12)}),
        LinkRow({"http://c\xe9/", "http://b/1"}),
        LinkRow({"http://A/x", "http://d/\t"}),
    };
    for (const ReportFormat format : {ReportFormat::Unique, ReportFormat::Hosts}) {
        const std::string whole = BuildReport(format, rows);
        // Keeps the comparisons below from passing merely because both sides are empty.
        ASSERT_GT(whole.size(), 30u);
        for (size_t cut = 0; cut <= rows.size(); ++cut) {
            // As cut <= secondCut, batches may be empty: 0 and 0 puts all six rows into the third
            // one.
            for (size_t secondCut = cut; secondCut <= rows.size(); ++secondCut) {
                const std::vector<std::string> batches = {
                    BuildReport(format, {rows.begin(), rows.begin() + cut}),
                    BuildReport(format, {rows.begin() + cut, rows.begin() + secondCut}),
                    BuildReport(format, {rows.begin() + secondCut, rows.end()}),
                };
                // Pieces of 1 byte split lines at every place, while 65536 hands over a whole
                // batch in one call.
                for (const size_t pieceBytes : {size_t{1}, size_t{7}, size_t{1} << 16}) {
                    EXPECT_EQ(Merge(batches, pieceBytes), whole) << cut << " " << secondCut << " " << pieceBytes;
                }
                // Reports that follow each other in one stream merge alike.
                EXPECT_EQ(Merge({batches[0] + batches[1] + batches[2]}, 5), whole);
            }
        }
    }
}

TEST(CountedReportMerger, EmptyReportsMergeIntoNothing) {
    EXPECT_EQ(Merge({}, 1), "");
    EXPECT_EQ(Merge({"", ""}, 1), "");
}

TEST(CountedReportMerger, BadInputNamesReportAndLine) {
    const struct {
        std::vector<std::string> reports;
        std::string message;
    } cases[] = {
        {{"1\t1\ta\n", "2\t1\tb\n1\t1\tc\nthree\n"},
         "Cannot merge \"batch1\", line 3: not <occurrences> TAB <number of files> TAB <text>"},
        {{"1\t1\ta\n\n"}, "Cannot merge \"batch0\", line 2: not <occurrences> TAB <number of files> TAB <text>"},
        // A text holding a line end cannot be told from a line of its own.
        {{"1\t1\ta\nb\n"}, "Cannot merge \"batch0\", line 2: not <occurrences> TAB <number of files> TAB <text>"},
        {{"1\t1\ta\n2\t1\tb"},
         "Cannot merge \"batch0\", line 2: the last line has no line end; was the report cut short?"},
        {{"18446744073709551615\t1\ta\n", "1\t1\tb\n1\t1\ta\n"},
         "Cannot merge \"batch1\", line 2: the counts add up to more than 64 bits hold"},
    };
    for (const auto& c : cases) {
        // The message must not depend on how the input is cut; 64 bytes is more than the longest
        // report here.
        for (const size_t pieceBytes : {size_t{1}, size_t{64}}) {
            try {
                Merge(c.reports, pieceBytes);
                ADD_FAILURE() << "no error for " << c.message;
            } catch (const AppError& error) {
                EXPECT_EQ(std::string(error.what()), c.message);
            }
        }
    }
}

}  // namespace
}  // namespace velmora
