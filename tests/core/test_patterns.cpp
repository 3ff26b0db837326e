#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/patterns.h"
#include "fileio/AppError.h"

namespace velmora {
namespace {

std::vector<std::string> Collect(std::string_view text, const std::string& pattern) {
    MatchList list;
    ExtractMatches(text, pattern, true, list);
    return {list.begin(), list.end()};
}

// The table is complete from program load: no start-up step has to run before a search.
TEST(SearchTypeTable, BuiltInPatternsFollowTheirKindWithoutStartUp) {
    const std::string body(LinkBodySuffix);
    int customTypes = 0;
    for (int type = 0; type < SearchTypeCount; ++type) {
        const SearchTypeRow& row = SearchTypeTable[type];
        const std::string pattern = PatternForSearchType(type, "a.b");
        switch (row.kind) {
            case SearchKind::Link:
                EXPECT_EQ(pattern, "(" + std::string(row.text) + body) << type;
                EXPECT_EQ(Collect(" x" + std::string(row.text) + "a/b c", pattern),
                          std::vector<std::string>{std::string(row.text) + "a/b"})
                    << type;
                break;
            case SearchKind::Number:
                EXPECT_EQ(pattern, R"((\d+[\- ]*\d+))") << type;
                break;
            case SearchKind::CustomText:
                EXPECT_EQ(pattern, R"((a\.b))") << type;
                EXPECT_EQ(type, LinkPatternCount + customTypes++) << "custom types follow the built-in ones";
                break;
            case SearchKind::AnyLink:
            case SearchKind::EmailAddress:
            case SearchKind::CheckedNumber:
                EXPECT_GE(type, FirstRefinedSearchType) << "types without a pattern come after the custom ones";
                EXPECT_TRUE(StaysWithinLines(pattern)) << type;
                EXPECT_TRUE(BytesOutsideMatches(pattern)['\n']) << type;
                break;
        }
        EXPECT_EQ(IsCustomSearchType(type), row.kind == SearchKind::CustomText) << type;
    }
    EXPECT_EQ(customTypes, FirstRefinedSearchType - LinkPatternCount);
    // Settings and saved files keep a type's index: new types only ever join at the end.
    EXPECT_EQ(SearchTypeCount, 16);
    EXPECT_EQ(FirstRefinedSearchType, 13);
    EXPECT_EQ(LinkPatternCount, 11);
}

class PatternsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BuildLinkPatterns(); }
};

TEST_F(PatternsTest, CompletedTableCharacterForCharacter) {
    const std::string body = R"((?:[\$\+\%\~\/\?\;\:\@\&\=\.\-]+|\w+)+))";
    EXPECT_EQ(body.size(), 39u);
    EXPECT_EQ(LinkBodySuffix, body);
    EXPECT_EQ(LinkPatterns[3], R"((http://(?:[\$\+\%\~\/\?\;\:\@\&\=\.\-]+|\w+)+))");
    EXPECT_EQ(LinkPatterns[0], "(file://" + body);
    EXPECT_EQ(LinkPatterns[8], "(wais:" + body);
    EXPECT_EQ(LinkPatterns[9], R"((\d+[\- ]*\d+))");
    EXPECT_EQ(LinkPatterns[10], LinkPatterns[9]);
    const auto& texts = SearchTypeTexts();
    EXPECT_EQ(texts[0], "file://");
    EXPECT_EQ(texts[3], "http://");
    EXPECT_EQ(texts[12], "Custom Text");
    for (int type = 0; type < 9; ++type) {
        EXPECT_EQ(PatternForSearchType(type, "ignored"), "(" + std::string(texts[type]) + body) << type;
    }
}

TEST(EscapeRegExText, EscapesEveryMetacharacterOnce) {
    EXPECT_EQ(EscapeRegExText("a.b(c)"), R"(a\.b\(c\))");
    EXPECT_EQ(EscapeRegExText(R"(c:\temp)"), R"(c:\\temp)");
    EXPECT_EQ(EscapeRegExText(R"(\^$.[]|()?*+{})"), R"(\\\^\$\.\[\]\|\(\)\?\*\+\{\})");
    EXPECT_EQ(EscapeRegExText("# -/ "), "# -/ ");
    EXPECT_EQ(PatternForSearchType(11, "a.b(c)"), R"((a\.b\(c\)))");
    EXPECT_EQ(PatternForSearchType(12, ""), "()");
}

struct MatchCase {
    const char* name;
    int searchType;
    std::string customText;
    std::string text;
    std::vector<std::string> expected;
};

class ExtractMatchesCases : public PatternsTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(ExtractMatchesCases, CollectsExpectedTexts) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(Collect(c.text, PatternForSearchType(c.searchType, c.customText)), c.expected);
}

const MatchCase kMatchCases[] = {
    {"CaselessKeepsCaseAndEndsBeforeComma", 3, "", "x HTTP://A/B, y", {"HTTP://A/B"}},
    {"SchemeFollowedByBlankIsNoLink", 3, "", "http:// x", {}},
    {"SchemeInsideBodyIsOneLink", 3, "", "http://a/http://b", {"http://a/http://b"}},
    {"LinkEndsAtQuoteAndAngle",
     3,
     "",
     "<a href=\"http://e.org/p?q=1&r=2\">http://x.y</a>",
     {"http://e.org/p?q=1&r=2", "http://x.y"}},
    {"LinkEndsAtHashAndParenthesis", 3, "", "(http://a.b/c#frag)", {"http://a.b/c"}},
    {"MailtoLinks", 5, "", "write to mailto:Joe@Example.com; or MAILTO:x@y", {"mailto:Joe@Example.com;", "MAILTO:x@y"}},
    {"PhoneSplitsDate", 9, "", "2024-01-15", {"2024-01", "15"}},
    {"PhoneTakesOnlyFirstPair", 9, "", "1 2 3", {"1 2"}},
    {"PhoneNeedsTwoDigits", 9, "", "7", {}},
    {"FaxEqualsPhone", 10, "", "call 555 - 1234 now", {"555 - 1234"}},
    {"CustomNoOverlap", 12, "aa", "aaaa", {"aa", "aa"}},
    {"CustomOddLength", 12, "aa", "aaa", {"aa"}},
    {"CustomDotIsLiteral", 11, "a.b", "A.B axb", {"A.B"}},
    {"CustomBackslash", 12, R"(c:\temp)", R"(dir C:\TEMP)", {R"(C:\TEMP)"}},
    {"EmptyCustomNeverMatches", 12, "", "anything", {}},
    {"CustomLinkEqualsCustomText", 11, "ab", "xaby AB", {"ab", "AB"}},
    {"ZeroBytesAreOrdinary", 3, "", std::string("\0http://a\0b\0http://c", 20), {"http://a", "http://c"}},
    {"CustomTextAcrossZeroByte", 12, std::string("a\0b", 3), std::string("xa\0bx", 5), {std::string("a\0b", 3)}},
    {"EmptyText", 3, "", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Table, ExtractMatchesCases, ::testing::ValuesIn(kMatchCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PatternsTest, ClearFirstFlag) {
    MatchList list;
    list.Append("old");
    ExtractMatches("http://a", LinkPatterns[3], false, list);
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list[0], "old");
    ExtractMatches("", LinkPatterns[3], true, list);
    EXPECT_TRUE(list.Empty());
}

TEST(ExtractMatches, BaseEntriesCollectNothingBeforeCompletion) {
    // Before the table is completed a scheme entry has no capturing group.
    MatchList list;
    ExtractMatches("http://a", "http://", true, list);
    EXPECT_TRUE(list.Empty());
}

TEST_F(PatternsTest, VeryLongLinkBetweenOrdinaryLinks) {
    std::string longLink = "http://";
    for (int i = 0; i < 5'000'000; ++i) {
        longLink += "a/";
    }
    const std::string text = "http://first.org " + longLink + " http://last.org";
    const auto matches = Collect(text, LinkPatterns[3]);
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0], "http://first.org");
    EXPECT_EQ(matches[1], longLink);
    EXPECT_EQ(matches[2], "http://last.org");
}

// Switches the JIT off for one scope, as a system without executable memory does.
class WithoutJit {
public:
    WithoutJit() { SetJitAllowed(false); }
    ~WithoutJit() { SetJitAllowed(true); }
    WithoutJit(const WithoutJit&) = delete;
    WithoutJit& operator=(const WithoutJit&) = delete;
};

TEST_P(ExtractMatchesCases, CollectsTheSameTextsWithoutJit) {
    const MatchCase& c = GetParam();
    const WithoutJit withoutJit;
    EXPECT_FALSE(JitAvailable());
    EXPECT_EQ(Collect(c.text, PatternForSearchType(c.searchType, c.customText)), c.expected);
}

// The interpreter sees the subject in windows that start small and grow: matches longer than a
// window, matches across a window's end, long gaps, dense lines and patterns that look behind or
// ahead, at the end of the text included, find what the JIT finds in the whole subject.
TEST_F(PatternsTest, InterpreterFindsWhatTheJitFinds) {
    if (!JitAvailable()) {
        GTEST_SKIP() << "no JIT on this system to compare the interpreter with";
    }
    std::string dense;
    for (int i = 0; i < 20000; ++i) {
        dense += "http://h" + std::to_string(i) + ".example/" + std::string(static_cast<size_t>(i % 300), 'p') + " ";
    }
    const std::string gap(100000, 'x');
    const struct {
        std::string pattern;
        std::string text;
    } cases[] = {
        {LinkPatterns[3], dense},
        {LinkPatterns[3], gap + "http://after.gap" + gap + "HTTP://" + std::string(70000, 'a')},
        {LinkPatterns[9], std::string(1000, '1') + " - " + std::string(5000, '2') + " x 3 - - 4"},
        {PatternForSearchType(12, "needle"), gap + "NEEDLE" + gap.substr(0, 251) + "needle"},
        {"((?<=x)ab)", gap.substr(0, 255) + "ab" + gap.substr(0, 300) + "ab cab"},
        {"(ab(?=c))", std::string(255, 'z') + "abc" + std::string(510, 'z') + "abcab"},
        {R"((\bw\w*\b))", std::string(253, ' ') + "word " + std::string(1000, 'w') + " w"},
        {"(a+$)", std::string(300, 'b') + std::string(700, 'a')},
        {"(a.*z)", "a" + std::string(5000, '-') + "z" + std::string(300, '-') + "z tail"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> withJit = Collect(c.text, c.pattern);
        EXPECT_FALSE(withJit.empty()) << c.pattern;
        const WithoutJit withoutJit;
        EXPECT_EQ(Collect(c.text, c.pattern), withJit) << c.pattern;
    }
}

// Matches with their offsets, for comparing two ways of searching.
std::vector<std::pair<std::string, uint64_t>> CollectWithOffsets(std::string_view text, const std::string& pattern) {
    MatchList list;
    ExtractMatches(text, pattern, true, list);
    std::vector<std::pair<std::string, uint64_t>> matches;
    for (size_t i = 0; i < list.Size(); ++i) {
        matches.emplace_back(std::string(list[i]), list.Offset(i));
    }
    return matches;
}

// A search that looks for the next possible first byte itself, then runs the pattern from there
// over the whole text, finds every match the plain search finds, at the same offsets: with or
// without the JIT, where a pattern looks behind, at a word boundary or ahead, at both ends of the
// text, across long gaps and for single bytes that begin no match.
TEST_F(PatternsTest, StartByteScanFindsWhatThePlainSearchFinds) {
    const std::string gap(1000, 'x');
    const struct {
        std::string pattern;
        std::string text;
    } cases[] = {
        {LinkPatterns[9], "12" + gap + "3 4 5-6 7--8" + gap + "9 x 1 - - 2" + gap + "0"},
        {LinkPatterns[10], "1a2b3c 45 a6 7" + gap + std::string(300, '7')},
        {LinkPatterns[9], std::string("\0"
                                      "1\n2\x80"
                                      "33\xff"
                                      "4  5",
                                      12)},
        {R"(((?<=x)\d+))", "1x2 x34 5x" + gap + "x6"},
        {R"((\b\d+\b))", "1 a2 3b 45 x67y 8"},
        {R"((\d+(?=a)))", "12a 34b 5A 6"},
        {R"((\w+@\w+))", "a@b, c@ d@e" + gap + "f@"},
        {R"(((?:7|x|q)\d))", "x1 q2 77 xq3 QX4 7"},
        {R"((\d[a-c]\d))", "1a2 1d2 3C4 5b" + gap + "6c7 8a"},  // the second byte tested before a try
    };
    for (const bool jit : {true, false}) {
        SetJitAllowed(jit);
        for (const auto& c : cases) {
            const auto scanned = CollectWithOffsets(c.text, c.pattern);
            SetStartScanAllowed(false);
            const auto plain = CollectWithOffsets(c.text, c.pattern);
            SetStartScanAllowed(true);
            EXPECT_FALSE(plain.empty()) << c.pattern;
            EXPECT_EQ(scanned, plain) << c.pattern << (jit ? "" : " without the JIT");
        }
    }
    SetJitAllowed(true);
}

// The bytes a large file may be cut after: never one that a match can hold, whatever its case, and
// every other one for the plain patterns; only the line end for any other pattern.
TEST(BytesOutsideMatches, MarksExactlyTheBytesNoMatchCanHold) {
    const struct {
        std::string pattern;
        std::string_view inside;   // bytes a match can hold
        std::string_view outside;  // bytes none can
    } cases[] = {
        {PatternForSearchType(9, ""), "0123456789- ", "aZ\n\"<,.\t\r"},
        {PatternForSearchType(3, ""), "hHtTpP:/aZ09_$+%~?;@&=.-", " \"<>,\n\t'()\r"},
        {PatternForSearchType(12, "c:\\temp"), "cC:\\tTeEmMpP", "x1 /\n"},
        {PatternForSearchType(12, "a.b*(|)"), "aA.bB*(|)", "c+?\\\n"},
        {"(x|[\\d_]+)?", "xX09_", "a|+?()[]\\\n"},
        {"()", "", "a0 ()\n\xff"},
    };
    for (const auto& test : cases) {
        ASSERT_TRUE(StaysWithinLines(test.pattern)) << test.pattern;
        const std::array<bool, 256> outside = BytesOutsideMatches(test.pattern);
        for (const char byte : test.inside) {
            EXPECT_FALSE(outside[static_cast<unsigned char>(byte)]) << test.pattern << " '" << byte << "'";
        }
        for (const char byte : test.outside) {
            EXPECT_TRUE(outside[static_cast<unsigned char>(byte)]) << test.pattern << " '" << byte << "'";
        }
        // No byte of any match found in a text of every byte is marked.
        std::string everyByte;
        for (int byte = 0; byte < 256; ++byte) {
            everyByte += std::string(2, static_cast<char>(byte)) + "http://" + static_cast<char>(byte);
        }
        for (const std::string& match : Collect(everyByte + std::string(test.inside), test.pattern)) {
            for (const char byte : match) {
                EXPECT_FALSE(outside[static_cast<unsigned char>(byte)]) << test.pattern << " '" << byte << "'";
            }
        }
    }
    for (const std::string pattern : {"(a.b)", "(a\\s+b)", "(a{2})", "([^a])", "([a-c])", "(?=a)", "^(a)", "(a)\\b",
                                      "(a*+)", "((a)++b)", "(a?+)"}) {
        EXPECT_FALSE(StaysWithinLines(pattern)) << pattern;
        const std::array<bool, 256> outside = BytesOutsideMatches(pattern);
        EXPECT_EQ(std::count(outside.begin(), outside.end(), true), 1) << pattern;
        EXPECT_TRUE(outside['\n']) << pattern;
    }
}

TEST(ExtractMatches, BadPatternRaisesWithOffsetAndLibraryText) {
    MatchList list;
    try {
        ExtractMatches("abc", "(a", true, list);
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_NE(std::string(error.what()).find("offset 2"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("missing closing parenthesis"), std::string::npos) << error.what();
    }
    // An empty text is never searched, so even a bad pattern raises nothing.
    EXPECT_NO_THROW(ExtractMatches("", "(a", true, list));
}

TEST(ExtractMatches, LibraryFailureIsRaisedNotSwallowed) {
    // Catastrophic backtracking exceeds the match limit: the walk must not end silently.
    const std::string text = std::string(40, 'a') + "b";
    MatchList list;
    EXPECT_THROW(ExtractMatches(text, "((a+)+$)", true, list), AppError);
}

}  // namespace
}  // namespace velmora
