/*
 * Checks the text that each report format makes from result rows, and the helpers that write it
 * fast. A printer is driven in a fixed order: the start, then one call per row, then the end,
 * appending to a string that a spill function may empty on the way. The number writers are held
 * against std::to_string, and the two-thread renderer against the same text made by one thread.
 * The JSON tests go from single values up to whole lines.
 */
#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/DecimalDigits.h"
#include "core/JsonLinesReport.h"
#include "core/ReportFormat.h"
#include "core/TextCsvReport.h"
#include "core/TwoThreadRender.h"
#include "core/reports.h"
#include "tests/core/FinishedRow.h"
#include "tests/core/ReportCase.h"

namespace velmora {
namespace {

using namespace std::string_literals;

using testing::FinishedRow;

// Rows that between them hold the awkward cases: one not yet searched, a path with a quote, a
// semicolon and a line end, a path that is not valid UTF-8, a match repeated within a row and one
// repeated across rows. The JSON test picks rows by position, so new ones belong at the end, and
// the expected texts of several tests change with them.
std::vector<ResultRow> MixedRows() {
    return {NewResultRow("/in/a.txt", "(x)"), FinishedRow("/in/b\"q;\n.txt", {"abc", "ABC", "abc"}),
            FinishedRow("/in/\xe9.txt", {}, "01:02:03:045"), FinishedRow("/in/d", {"ABC", "x\"y"})};
}

// The row not yet searched and the one without matches add no line, and repeated matches are all
// kept.
TEST(ReportFormats, MatchesListsTheMatchesOfEveryFinishedRow) {
    EXPECT_EQ(BuildReport(ReportFormat::Matches, MixedRows()), "abc\nABC\nabc\nABC\nx\"y\n");
}

// Matches of every length a short copy treats apart (none, under a word, one to two words, more),
// each of other bytes, so that a byte taken from a neighbour or written over one shows.
TEST(ReportFormats, MatchesOfEveryShortLengthComeOutWhole) {
    ResultRow row = NewResultRow("/in/a.txt", "(x)");
    // The matches are an optional list, which has to exist before anything is appended through it.
    row.matches.emplace();
    std::string expected;
    for (size_t length = 0; length <= 40; ++length) {
        std::string match;
        for (size_t i = 0; i < length; ++i) {
            // The first letter moves on with the length: the match of length 1 is B, that of
            // length 2 is CD. Neighbours therefore differ at each position, and length 0 gives an
            // empty line.
            match += static_cast<char>('A' + (length + i) % 26);
        }
        row.matches->Append(match);
        expected += match + "\n";
    }
    EXPECT_EQ(BuildReport(ReportFormat::Matches, {row}), expected);
}

// Numbers on both sides of every change in their count of digits, up to the largest, come out as
// the standard library writes them.
TEST(WriteDecimal, AgreesWithTheStandardLibrary) {
    std::vector<uint64_t> values = {0, UINT64_MAX};
    // The bound keeps power *= 10 from overflowing. The last power used is 10^18, for which 9 *
    // power + 7 still fits. For 100 the values are 99, 100, 101, 199 and 907.
    for (uint64_t power = 1; power <= UINT64_MAX / 10; power *= 10) {
        for (const uint64_t near : {power - 1, power, power + 1, 2 * power - 1, 9 * power + 7}) {
            values.push_back(near);
        }
    }
    // The loop stops short of 20 digits, so this adds a number of that length ending in 0, beside
    // the largest value above.
    values.push_back(10 * (UINT64_MAX / 10));
    for (const uint64_t value : values) {
        char text[kMostDecimalDigits + 1];
        // The digits are written before the string is built from them, and the result of
        // WriteDecimal marks where they end, so no terminating zero is needed.
        EXPECT_EQ(std::string(text, WriteDecimal(text, value)), std::to_string(value));
    }
}

// One writer of rising numbers, given them in order, out of order and across changes of their higher
// digits, writes each as the standard library does.
TEST(RisingDecimal, AgreesWithTheStandardLibrary) {
    // The steps are chosen by what they change: 10000 to 10001 only the last digit, 19999 to 20000
    // a carry past the last four, 20000 to 10000 a step back, 99999999 to 100000000 one more
    // digit, and 123460000 to 5 a fall to a single digit.
    std::vector<uint64_t> values = {0,
                                    9999,
                                    10000,
                                    10001,
                                    19999,
                                    20000,
                                    10000,
                                    123456789,
                                    123459999,
                                    123460000,
                                    5,
                                    99999999,
                                    100000000,
                                    9999999999999999,
                                    10000000000000000,
                                    UINT64_MAX,
                                    42};
    // A step of 271 puts about 37 values into each ten thousand, so the higher digits stay the
    // same for a while and then change, many times over.
    for (uint64_t value = 1; value < 3000000; value += 271) {
        values.push_back(value);
    }
    // One writer for all values; a new one for each would not show digits wrongly kept from the
    // number before.
    RisingDecimal digits;
    for (const uint64_t value : values) {
        // No more room than the writer is promised, so that a byte written past it shows.
        char text[kMostDecimalDigits];
        EXPECT_EQ(std::string(text, digits.Write(text, value)), std::to_string(value));
    }
}

// The text of items 0..count-1, one line each, rendered by any thread.
void RenderNumbers(size_t first, size_t last, std::string& out, const SpillFn& spill) {
    for (size_t item = first; item < last; ++item) {
        out += std::to_string(item) + "\n";
        // An empty std::function throws when called, so it is tested first. Spilling after a whole
        // line means that the text handed over does not end within an item.
        if (spill) {
            spill(out);
        }
    }
}

// However many items and however they fall into ranges, the text comes out in order, through the
// spill as it grows; a failure on either thread, or of the spill, is thrown to the caller.
TEST(TwoThreadRender, GivesTheTextOfOneThreadAndItsFailures) {
    // The counts lie just below, at and well above the least number worth a second thread; the 3
    // extra items leave a short last range. With ranges as large as that least number, a count
    // equal to it fits in one range and stays on one thread.
    for (const size_t count : {size_t{0}, size_t{1}, kTwoThreadRenderLeastItems - 1, kTwoThreadRenderLeastItems,
                               kTwoThreadRenderLeastItems * 2 + 3}) {
        for (const size_t range : {size_t{1000}, kTwoThreadRenderLeastItems}) {
            std::string expected;
            RenderNumbers(0, count, expected, {});
            std::string written;
            std::string out;
            size_t handedOver = 0;
            // As a report's spill does: the text so far out when it is large, a part made apart after it.
            RenderOnTwoThreads(count, range, RenderNumbers, out, [&written, &out, &handedOver](std::string& text) {
                if (&text != &out) {
                    // What out still holds comes before the part made apart, so it is written
                    // first. Both are then cleared, or their text would come out twice.
                    written += out + text;
                    out.clear();
                    text.clear();
                    ++handedOver;
                } else if (text.size() >= 4096) {
                    written += text;
                    text.clear();
                }
            });
            // Text below the 4096 limit is still in out at the end and has to be added.
            // EXPECT_TRUE keeps the long texts out of the failure message.
            EXPECT_TRUE(written + out == expected) << count << " in ranges of " << range;
            // The helper's ranges reach the spill as they are, not copied into out.
            const bool twoThreads = count >= kTwoThreadRenderLeastItems && count > range;
            EXPECT_EQ(handedOver > 0, twoThreads) << count << " in ranges of " << range;
        }
    }
    const size_t count = kTwoThreadRenderLeastItems + 10;
    // With ranges of 1000 these items fall into the first, second and fifth range. The range that
    // holds the failing item throws before it adds any text.
    for (const size_t failing : {size_t{5}, size_t{1005}, size_t{4005}}) {  // the caller's range, the helper's
        std::string out;
        const RangeRenderFn failAt = [failing](size_t first, size_t last, std::string& text, const SpillFn& spill) {
            if (failing >= first && failing < last) {
                throw std::bad_alloc();
            }
            RenderNumbers(first, last, text, spill);
        };
        EXPECT_THROW(RenderOnTwoThreads(count, 1000, failAt, out, {}), std::bad_alloc) << failing;
    }
    std::string out;
    // This spill does not clear the text, so it keeps growing until it passes the limit and the
    // failure comes in the middle of the rendering.
    EXPECT_THROW(RenderOnTwoThreads(count, 1000, RenderNumbers, out,
                                    [](std::string& text) {
                                        if (text.size() > 100000) {
                                            throw std::runtime_error("full");
                                        }
                                    }),
                 std::runtime_error);
}

// Also checks that each format has a printer, and that a save filter and a file extension are
// either both given or both empty. The filters are compared in table order.
TEST(ReportFormats, TableNamesEachFormatOnceAndListsTheSaveFiltersInOrder) {
    std::set<std::string_view> names;
    std::vector<std::string_view> filters;
    for (const ReportFormatInfo& info : ReportFormats()) {
        // The second member of the result is false when the name was in the set already, which is
        // how a duplicate shows.
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        EXPECT_NE(MakeReportPrinter(info.format), nullptr);
        EXPECT_EQ(info.saveFilter.empty(), info.extension.empty()) << info.name;
        if (!info.saveFilter.empty()) {
            filters.push_back(info.saveFilter);
        }
    }
    EXPECT_EQ(filters, (std::vector<std::string_view>{"Text files (*.txt)", "Comma Separated Values (*.csv)",
                                                      "Unique matches (*.txt)", "Hosts (*.txt)"}));
}

TEST(ReportFormats, CsvWithoutHeaderStartsWithTheFirstRecord) {
    ReportOptions options;
    options.csvHeader = false;
    const auto printer = MakeReportPrinter(ReportFormat::Csv, options);
    std::string out;
    printer->AppendStart(out);
    for (const ResultRow& row : MixedRows()) {
        printer->AppendRow(out, row, {}, {});
    }
    printer->AppendEnd(out, {});
    // With the header put in front, the text must equal the full report, so the option may change
    // nothing in the records themselves.
    EXPECT_EQ(std::string(CsvReportHeader) + out, BuildCsvReport(MixedRows()));
}

// Each line holds the number of occurrences, the number of rows they are in, and the text. In
// MixedRows abc occurs twice in one row, giving 2 and 1, while ABC occurs once in each of two
// rows, giving 2 and 2. Rows are counted, not paths, so /a searched twice counts as two.
TEST(UniqueMatches, DistinctTextsInOrderOfFirstOccurrenceWithTheirCounts) {
    // Texts with a zero byte need an explicit length, or the s suffix on the expected report; a
    // plain literal would be cut at that byte.
    const testing::ReportCase cases[] = {
        {"no rows", {}, ""},
        {"pending and empty rows only", {NewResultRow("/a", "(x)"), FinishedRow("/b", {})}, ""},
        {"letter case and order", MixedRows(), "2\t1\tabc\n2\t2\tABC\n1\t1\tx\"y\n"},
        {"a file searched twice counts twice",
         {FinishedRow("/a", {"u", "v"}), FinishedRow("/a", {"v"})},
         "1\t1\tu\n2\t2\tv\n"},
        {"bytes compared as bytes, line ends and tabs written as they are",
         {FinishedRow("/a", {std::string_view("a\0b", 3), "a", "\xe9\xff", "l\nf\tt", "\xe9\xff "}),
          FinishedRow("/b", {std::string_view("a\0b", 3), "l\nf\tt"})},
         "2\t2\ta\0b\n1\t1\ta\n1\t1\t\xe9\xff\n2\t2\tl\nf\tt\n1\t1\t\xe9\xff \n"s},
    };
    testing::ExpectReports(ReportFormat::Unique, cases);
}

TEST(UniqueMatches, WritesNothingBeforeTheEndAndHandsEachLineOver) {
    const auto printer = MakeReportPrinter(ReportFormat::Unique);
    std::string out;
    printer->AppendStart(out);
    for (const ResultRow& row : MixedRows()) {
        printer->AppendRow(out, row, {}, {});
    }
    // No line can be written yet, as a later row may still change its counts: the last row raises
    // those of ABC from 1 and 1 to 2 and 2.
    EXPECT_EQ(out, "");
    std::string taken;
    printer->AppendEnd(out, [&taken](std::string& text) {
        taken += text;
        text.clear();
    });
    EXPECT_EQ(taken, "2\t1\tabc\n2\t2\tABC\n1\t1\tx\"y\n");
    // The spill empties the text it is given, so anything left here would be a line that was not
    // handed over.
    EXPECT_EQ(out, "");
}

// Many rows sit right at a limit: f4 8f bf bf is U+10FFFF, the last valid character, and f4 90 80
// 80 the one after it. An overlong form such as e0 9f bf is refused because its value, U+07FF,
// fits into two bytes.
TEST(JsonLines, Utf8Validity) {
    const struct {
        std::string_view text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ASCII \x01\x7f", true},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf", true},
        {"\xc3", false},              // cut short
        {"\xe2\x82", false},          // cut short
        {"\xc0\x80", false},          // overlong NUL
        {"\xc1\xbf", false},          // overlong
        {"\xe0\x9f\xbf", false},      // overlong three bytes
        {"\xf0\x8f\xbf\xbf", false},  // overlong four bytes
        {"\xed\xa0\x80", false},      // a surrogate
        {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xf5\x80\x80\x80", false},  // no such lead byte
        {"\x80", false},              // a continuation byte alone
        {"\xc3\xa9\xff", false},      // valid, then not
        {"\xe2\x28\xa1", false},      // second byte no continuation
        {std::string_view("a\0b", 3), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << ::testing::PrintToString(std::string(c.text));
    }
}

// Valid UTF-8 becomes a JSON string; a single bad byte turns the whole text into Base64. The raw
// bytes are encoded then, not the escaped ones: a quote, e9 and a line end give IukK. Inputs of
// one, two and three bytes cover each kind of padding.
TEST(JsonLines, TextsAsStringsOrBase64) {
    const struct {
        std::string_view text;
        std::string_view json;
    } cases[] = {
        {"", "\"\""},
        {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\u0008\\u000c\""},
        {std::string_view("\0\x1f\x7f", 3), "\"\\u0000\\u001f\x7f\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"\xff", "{\"bytes\": \"/w==\"}"},
        {"\xe9t", "{\"bytes\": \"6XQ=\"}"},
        {"\xe9t\xe9", "{\"bytes\": \"6XTp\"}"},
        {"\"\xe9\n", "{\"bytes\": \"IukK\"}"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendJsonText(out, c.text);
        EXPECT_EQ(out, c.json) << ::testing::PrintToString(std::string(c.text));
    }
}

// The fourth field is a plain count of milliseconds, so :16 means 16 and not 160. 01:02:03:045 is
// 3600000 + 120000 + 3000 + 45 = 3723045. Hours may run past two digits, up to the largest 32-bit
// count here. Malformed text gives no value, which differs from a time of 0.
TEST(JsonLines, ElapsedMilliseconds) {
    const struct {
        std::string_view text;
        std::optional<unsigned long long> milliseconds;
    } cases[] = {
        {"00:00:00", 0},
        {"00:00:00:16", 16},
        {"00:00:00:120", 120},
        {"01:02:03:045", 3723045},
        {"1193:02:47:295", 4294967295ULL},
        {"", std::nullopt},
        {"00:00", std::nullopt},
        {"00:00:00:", std::nullopt},
        {"00:00:00:1:2", std::nullopt},
        {"00:0x:00", std::nullopt},
        {"-1:00:00", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ElapsedMilliseconds(c.text), c.milliseconds) << c.text;
    }
}

TEST(JsonLines, OneObjectPerRowWithTheErrorOfAFailedRow) {
    const auto printer = MakeReportPrinter(ReportFormat::JsonLines);
    std::string out;
    printer->AppendStart(out);
    const std::vector<ResultRow> rows = MixedRows();
    printer->AppendRow(out, rows[1], {}, {});
    ResultRow failed = NewResultRow("/in/\xff", "(x)");
    // The status stays as it was when the row failed. The error is passed to AppendRow separately,
    // and only the row that has one gets an "error" member.
    failed.statusText = "Extracting...";
    printer->AppendRow(out, failed, "Cannot open file \"/in/\xff\". Permission denied", {});
    printer->AppendRow(out, rows[2], {}, {});
    printer->AppendEnd(out, {});
    // The error message quotes the path with its bad byte, so it is written in Base64 as a whole,
    // just like the path. The failed row has no matches and still gets a count of 0 and an empty
    // list, which keeps those members present in each of the three lines.
    EXPECT_EQ(out,
              "{\"path\": \"/in/b\\\"q;\\n.txt\", \"count\": 3, \"elapsed\": \"00:00:00:16\", \"elapsed_ms\": 16, "
              "\"status\": \"Done.\", \"matches\": [\"abc\", \"ABC\", \"abc\"]}\n"
              "{\"path\": {\"bytes\": \"L2luL/8=\"}, \"count\": 0, \"elapsed\": \"00:00:00\", \"elapsed_ms\": 0, "
              "\"status\": \"Extracting...\", \"error\": {\"bytes\": "
              "\"Q2Fubm90IG9wZW4gZmlsZSAiL2luL/8iLiBQZXJtaXNzaW9uIGRlbmllZA==\"}, "
              "\"matches\": []}\n"
              "{\"path\": {\"bytes\": \"L2luL+kudHh0\"}, \"count\": 0, \"elapsed\": \"01:02:03:045\", "
              "\"elapsed_ms\": 3723045, \"status\": \"Done.\", \"matches\": []}\n");
}

}  // namespace
}  // namespace velmora
