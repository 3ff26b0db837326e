#include "core/HostsReport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReportFormat.h"
#include "core/patterns.h"
#include "tests/core/FinishedRow.h"
#include "tests/core/ReportCase.h"

namespace velmora {
namespace {

constexpr int kHttp = 3;
constexpr int kMailto = 5;
constexpr int kPhone = 9;
constexpr int kCustomLink = 11;

ResultRow RowOfType(int searchType, std::initializer_list<std::string_view> matches) {
    ResultRow row = testing::FinishedRow("/in/f", matches);
    row.pattern = PatternForSearchType(searchType, "http://");
    return row;
}

TEST(HostsReport, OnlyTheLinkTypesAreLinks) {
    for (int type = 0; type < SearchTypeCount; ++type) {
        const SearchKind kind = SearchTypeTable[type].kind;
        const bool link = kind == SearchKind::Link || kind == SearchKind::AnyLink;
        for (const bool tidy : {false, true}) {
            EXPECT_EQ(IsLinkPattern(PatternForSearchType(type, "http://", {tidy, "DE"})), link) << type << tidy;
        }
    }
    EXPECT_FALSE(IsLinkPattern("(http://)"));
    EXPECT_FALSE(IsLinkPattern(""));
}

TEST(HostsReport, DistinctHostsInOrderOfFirstOccurrenceWithTheirCounts) {
    const testing::ReportCase cases[] = {
        {"no rows", {}, ""},
        {"pending rows give nothing", {NewResultRow("/in/a", PatternForSearchType(kHttp, ""))}, ""},
        {"letter case, user and port do not make a host of their own",
         {RowOfType(kHttp, {"http://B.example/x", "http://u:p@b.EXAMPLE:81/", "http://a.example"}),
          RowOfType(kHttp, {"http://a.example/", "http://A.Example:80"})},
         "2\t1\tb.example\n3\t2\ta.example\n"},
        {"a file counts once per host, however many links it holds",
         {RowOfType(kHttp, {"http://h/1", "http://h/2", "http://h/3"}), RowOfType(kHttp, {"http://h/4"})},
         "4\t2\th\n"},
        {"links without a host count nowhere",
         {RowOfType(kHttp, {"http://", "http://u@:8/", "http://h"}), RowOfType(kMailto, {"mailto:x@h"})},
         "1\t1\th\n"},
        {"numbers and the user's own texts give no hosts, whatever they hold",
         {RowOfType(kPhone, {"12 34"}), RowOfType(kCustomLink, {"http://h/"}), RowOfType(kHttp, {"http://i/"})},
         "1\t1\ti\n"},
        {"bytes of other alphabets kept as written",
         {RowOfType(kHttp, {"http://M\xc3\x9cNCHEN.example/", "http://xn--mnchen-3ya.example/"})},
         "1\t1\tm\xc3\x9cnchen.example\n1\t1\txn--mnchen-3ya.example\n"},
    };
    testing::ExpectReports(ReportFormat::Hosts, cases);
}

TEST(HostsReport, WritesNothingBeforeTheEndAndHandsEachLineOver) {
    const auto printer = MakeReportPrinter(ReportFormat::Hosts);
    std::string out;
    printer->AppendRow(out, RowOfType(kHttp, {"http://a/", "http://b/"}), {}, {});
    EXPECT_EQ(out, "");
    std::vector<std::string> taken;
    printer->AppendEnd(out, [&taken](std::string& text) {
        taken.push_back(text);
        text.clear();
    });
    EXPECT_EQ(taken, (std::vector<std::string>{"1\t1\ta\n", "1\t1\tb\n"}));
}

}  // namespace
}  // namespace velmora
