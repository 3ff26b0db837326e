// The distinct links of rows and the lines the check report writes for them.
#include "check/DistinctLinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/CheckReport.h"

namespace velmora {
namespace {

// Builds a row that has been searched: it holds a match list even when matches is empty, unlike a
// fresh row from NewResultRow.
ResultRow SearchedRow(const std::string& path, const std::vector<std::string>& matches) {
    ResultRow row = NewResultRow(path, "");
    row.matches.emplace();
    for (const std::string& match : matches) {
        row.matches->Append(match);
    }
    return row;
}

TEST(DistinctLinks, CountsOccurrencesAndFilesInTheOrderFirstFound) {
    DistinctLinks links;
    links.AddRow(SearchedRow("a.html", {"http://b/", "http://a/", "http://b/"}));
    // A row without a match list must add nothing and must not disturb the counts around it.
    links.AddRow(NewResultRow("pending.html", ""));
    links.AddRow(SearchedRow("b.html", {"http://A/", "http://a/"}));
    links.AddRow(SearchedRow("c.html", {"http://b/"}));
    struct Expected {
        const char* url;
        int occurrences;
        int files;
        const char* firstFile;
    };
    const Expected expected[] = {
        {"http://b/", 3, 2, "a.html"},
        {"http://a/", 2, 2, "a.html"},
        {"http://A/", 1, 1, "b.html"},  // byte for byte: letter case counts
    };
    // Has to stop the test on a mismatch, since the loop indexes expected by the size of links.
    ASSERT_EQ(links.Size(), std::size(expected));
    for (std::size_t index = 0; index < links.Size(); ++index) {
        SCOPED_TRACE(expected[index].url);
        EXPECT_EQ(links[index].url, expected[index].url);
        EXPECT_EQ(links[index].occurrences, static_cast<std::uint64_t>(expected[index].occurrences));
        EXPECT_EQ(links[index].files, static_cast<std::uint64_t>(expected[index].files));
        EXPECT_EQ(links[index].firstFile, expected[index].firstFile);
    }
}

TEST(CheckReport, WritesOneJsonObjectPerLinkWithTheFieldsItHas) {
    // The byte 0xe9 followed by a dot is not valid UTF-8, so JSON cannot carry this path as a
    // string. The expected lines give it as an object with the base64 of its bytes instead.
    const DistinctLink link{"http://a.example/\"q\"", 3, 2, "dir/caf\xe9.html"};
    struct Case {
        LinkResult result;
        const char* line;
    };
    // Fields without content are left out: "final_url" appears only in the redirected case and
    // "reason" only in the error case. The code is kept in each line, with 0 written as null.
    const Case cases[] = {
        {{Verdict::Ok, 200, "", "", false},
         R"({"url": "http://a.example/\"q\"", "status": "ok", "code": 200, "occurrences": 3, "files": 2, )"
         R"("first_file": {"bytes": "ZGlyL2NhZukuaHRtbA=="}, "cached": false})"},
        {{Verdict::Redirected, 200, "https://b.example/", "", true},
         R"({"url": "http://a.example/\"q\"", "status": "redirected", "code": 200, "final_url": "https://b.example/", )"
         R"("occurrences": 3, "files": 2, "first_file": {"bytes": "ZGlyL2NhZukuaHRtbA=="}, "cached": true})"},
        {{Verdict::Error, 0, "", "Connection refused", false},
         R"({"url": "http://a.example/\"q\"", "status": "error", "code": null, "reason": "Connection refused", )"
         R"("occurrences": 3, "files": 2, "first_file": {"bytes": "ZGlyL2NhZukuaHRtbA=="}, "cached": false})"},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendCheckJsonLine(out, link, c.result);
        EXPECT_EQ(out, std::string(c.line) + "\n");
    }
}

// Unlike the JSON lines, a record keeps a column for each field, empty or not. Each value is
// quoted and inner quotes are doubled, so "x" within the address becomes ""x"". Semicolons
// separate the fields and CR LF ends each record, while the header stands unquoted.
TEST(CheckReport, WritesCsvRecordsAsTheCsvReportDoes) {
    std::string out(CheckCsvHeader);
    AppendCheckCsvRecord(out, {"http://a/\"x\"", 2, 1, "a.txt"}, {Verdict::Broken, 404, "", "", false});
    AppendCheckCsvRecord(out, {"http://b/", 1, 1, "b.txt"}, {Verdict::Redirected, 200, "http://c/", "", false});
    EXPECT_EQ(out,
              "URL;Status;Code;Final URL;Reason;Occurrences;Files;First file\r\n"
              "\"http://a/\"\"x\"\"\";\"broken\";\"404\";\"\";\"\";\"2\";\"1\";\"a.txt\"\r\n"
              "\"http://b/\";\"redirected\";\"200\";\"http://c/\";\"\";\"1\";\"1\";\"b.txt\"\r\n");
}

}  // namespace
}  // namespace velmora
