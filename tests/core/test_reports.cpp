/*
 * Pins the exact bytes of the text report, the CSV report and the clipboard summary. Each test
 * builds its rows in memory with NewResultRow or FinishedRow, hands them to a builder and compares
 * the returned string whole, so a change of one line ending or quote fails. No file is read or
 * written, and the tests share nothing but the example rows, which are built anew on each call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TextCsvReport.h"
#include "core/extraction.h"
#include "core/reports.h"
#include "tests/core/FinishedRow.h"

namespace velmora {
namespace {

using testing::FinishedRow;

// The two rows of the worked example: one still waiting, one finished with two matches.
std::vector<ResultRow> ExampleRows() {
    return {NewResultRow("C:\\in\\a.txt", "(abc)"), FinishedRow("C:\\in\\b.txt", {"abc", "ABC"})};
}

// The sizes follow from the rows: the waiting row takes 101 bytes of the text report and the
// finished one 109, giving 210. The CSV is a 33-byte header plus records of 22 and 29 bytes, 84 in
// all.
TEST(Reports, WorkedExampleByteForByte) {
    const std::vector<ResultRow> rows = ExampleRows();
    const std::string text = BuildTextReport(rows);
    EXPECT_EQ(text,
              "File name: C:\\in\\a.txt\r\nMatches found: 0\r\nTime elapsed: 00:00:00\r\nStatus: Waiting...\r\n"
              "Matches:\r\n\r\n-\r\n"
              "File name: C:\\in\\b.txt\r\nMatches found: 2\r\nTime elapsed: 00:00:00:16\r\nStatus: Done.\r\n"
              "Matches:\r\n\r\nabc\r\nABC\r\n-\r\n");
    EXPECT_EQ(text.size(), 210u);

    const std::string csv = BuildCsvReport(rows);
    EXPECT_EQ(csv,
              "File name;Matches found;Matches\r\n"
              "\"C:\\in\\a.txt\";\"0\";\"\"\r\n"
              "\"C:\\in\\b.txt\";\"2\";\"abc\nABC\"\r\n");
    EXPECT_EQ(csv.size(), 84u);

    // The flags run parallel to the rows, one for each. The summary leaves out the "Matches:"
    // block but keeps the closing "-" line, so the two rows take 89 and 87 bytes.
    const std::string both = BuildClipboardSummary(rows, {true, true});
    EXPECT_EQ(both,
              "File name: C:\\in\\a.txt\r\nMatches found: 0\r\nTime elapsed: 00:00:00\r\nStatus: Waiting...\r\n-\r\n"
              "File name: C:\\in\\b.txt\r\nMatches found: 2\r\nTime elapsed: 00:00:00:16\r\nStatus: Done.\r\n-\r\n");
    EXPECT_EQ(both.size(), 176u);
    EXPECT_EQ(BuildClipboardSummary(rows, {false, true}),
              "File name: C:\\in\\b.txt\r\nMatches found: 2\r\nTime elapsed: 00:00:00:16\r\nStatus: Done.\r\n-\r\n");
}

TEST(Reports, NoRowsOrNoneSelected) {
    EXPECT_EQ(BuildTextReport({}), "");
    // Without rows the CSV still has its header line, while the text forms are empty.
    EXPECT_EQ(BuildCsvReport({}), "File name;Matches found;Matches\r\n");
    EXPECT_EQ(BuildClipboardSummary({}, {}), "");
    EXPECT_EQ(BuildClipboardSummary(ExampleRows(), {false, false}), "");
}

TEST(Reports, TextReportKeepsMatchesAndCountTextAsTheyAre) {
    // The count line shows the row's text, not a recount; duplicates and high bytes stay unchanged.
    ResultRow row = FinishedRow("/d/\xe9t\xe9.txt", {"x;1", "x;1", "\"q\""}, "00:01:05:432");
    // The row holds three matches, so a 7 in the output can come only from this text.
    row.countText = "7";
    EXPECT_EQ(BuildTextReport({row}),
              "File name: /d/\xe9t\xe9.txt\r\nMatches found: 7\r\nTime elapsed: 00:01:05:432\r\nStatus: Done.\r\n"
              "Matches:\r\n\r\nx;1\r\nx;1\r\n\"q\"\r\n-\r\n");
}

TEST(Reports, CsvRecords) {
    // In the quotes case the matches say "hi" and " are joined by LF, each quote inside is
    // doubled, and the field's own closing quote makes three in a row at the end.
    const struct {
        const char* name;
        ResultRow row;
        const char* record;
    } cases[] = {
        {"waiting row", NewResultRow("/w.txt", "(x)"), "\"/w.txt\";\"0\";\"\"\r\n"},
        {"finished without matches", FinishedRow("/e.txt", {}), "\"/e.txt\";\"0\";\"\"\r\n"},
        {"one match", FinishedRow("/o.txt", {"http://a"}), "\"/o.txt\";\"1\";\"http://a\"\r\n"},
        {"three matches, LF between only", FinishedRow("/t.txt", {"a", "b", "a"}), "\"/t.txt\";\"3\";\"a\nb\na\"\r\n"},
        {"semicolons stay inside", FinishedRow("/s;1.txt", {"a;b"}), "\"/s;1.txt\";\"1\";\"a;b\"\r\n"},
        {"quotes doubled", FinishedRow("/\"q\".txt", {"say \"hi\"", "\""}),
         "\"/\"\"q\"\".txt\";\"2\";\"say \"\"hi\"\"\n\"\"\"\r\n"},
        {"match ending in a quote", FinishedRow("/e.txt", {"a\"", "b"}), "\"/e.txt\";\"2\";\"a\"\"\nb\"\r\n"},
        {"empty match", FinishedRow("/m.txt", {"", "x"}), "\"/m.txt\";\"2\";\"\nx\"\r\n"},
        {"high bytes", FinishedRow("/\xff.txt", {"\x80\xfe"}), "\"/\xff.txt\";\"1\";\"\x80\xfe\"\r\n"},
    };
    for (const auto& c : cases) {
        // The header is put before each expected record because the builder writes it for a single
        // row too.
        EXPECT_EQ(BuildCsvReport({c.row}), std::string(CsvReportHeader) + c.record) << c.name;
    }
}

}  // namespace
}  // namespace velmora
