/*
 * Checks that searches for links, e-mail addresses and phone numbers report the right text at the
 * right place. A search type and its choices are turned into a pattern string, and that string
 * alone drives the extraction, so the tests go through the pattern as a caller would. Fixed tables
 * pin the results for single texts; random texts then check that reading in blocks, or in parts on
 * several threads, changes neither the matches nor their offsets. Two smaller groups cover what
 * the refined searches lean on: the reading of HTML character references and the list of top-level
 * domains.
 */
#include "core/RefinedSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "PlaceReference.h"
#include "TempDir.h"
#include "ThreadsForParts.h"
#include "core/HtmlReferences.h"
#include "core/TopLevelDomains.h"
#include "core/extraction.h"
#include "core/patterns.h"
#include "fileio/AppError.h"

namespace velmora {
namespace {

using testing::Offsets;
using testing::TempDir;
using testing::ThreadsForParts;

// Looks a type up by its displayed text, so the table below does not depend on the numbering of
// the types. The index found is the type number that PatternForSearchType takes.
int TypeNamed(std::string_view text) {
    for (int type = 0; type < SearchTypeCount; ++type) {
        if (SearchTypeTexts()[type] == text) {
            return type;
        }
    }
    // ADD_FAILURE marks the test as failed but does not stop it, so a value still has to be
    // returned. A misspelt name then runs its row with type 0, and the mismatch that may follow is
    // only a consequence of this first message.
    ADD_FAILURE() << "no search type " << text;
    return 0;
}

// Runs one search over a text in memory. The matches are copied into strings of their own because
// the list that holds them ends with this call.
std::vector<std::string> Found(std::string_view text, const std::string& pattern) {
    MatchList list;
    ExtractMatches(text, pattern, true, list);
    return {list.begin(), list.end()};
}

using Texts = std::vector<std::string>;

// The hard cases of where a link, an address or a number begins and ends, each labelled.
struct HardCase {
    const char* label;
    // Must equal an entry of SearchTypeTexts letter for letter, as TypeNamed compares the whole
    // text.
    const char* type;
    // With tidy, closing punctuation is cut, character references are decoded and checked phone
    // numbers come out in E.164 form. Without it the match is reported as it stands in the text.
    bool tidy;
    // Region that numbers without a country code are read in, such as DE for 030 12345678. Rows
    // for links and addresses leave it empty.
    const char* region;
    std::string text;
    // Compared as a whole list, so order and number of matches count as well; an empty list says
    // that nothing may be found.
    Texts expected;
};

const HardCase kHardCases[] = {
    // Trailing punctuation
    {"full stop after a link", "Any link", true, "", "See http://a.example/x.", {"http://a.example/x"}},
    {"comma, semicolon, colon",
     "Any link",
     true,
     "",
     "http://a.example/1, http://b.example/2; http://c.example/3:",
     {"http://a.example/1", "http://b.example/2", "http://c.example/3"}},
    {"several marks at the end", "Any link", true, "", "Really http://a.example/?!.\"", {"http://a.example/"}},
    {"inner punctuation stays", "Any link", true, "", "http://a.example/a.b,c;d!e", {"http://a.example/a.b,c;d!e"}},
    {"without tidy the mark stays", "Any link", false, "", "See http://a.example/x.", {"http://a.example/x."}},
    // Brackets
    {"link in parentheses",
     "Any link",
     true,
     "",
     "(https://en.example/wiki/Foo_(bar)).",
     {"https://en.example/wiki/Foo_(bar)"}},
    {"balanced parenthesis kept",
     "Any link",
     true,
     "",
     "https://en.example/wiki/Foo_(bar) is it",
     {"https://en.example/wiki/Foo_(bar)"}},
    {"closing parenthesis of the sentence", "Any link", true, "", "(see http://a.example/y)", {"http://a.example/y"}},
    {"square brackets", "Any link", true, "", "[http://a.example/b]", {"http://a.example/b"}},
    {"braces", "Any link", true, "", "{http://a.example/b}", {"http://a.example/b"}},
    {"angle brackets", "Any link", true, "", "<http://a.example/b>.", {"http://a.example/b"}},
    {"bracket in the query kept", "Any link", true, "", "http://a.example/?q=[1]", {"http://a.example/?q=[1]"}},
    // Quotes
    {"double quotes", "Any link", true, "", "\"http://a.example/b\"", {"http://a.example/b"}},
    {"single quotes", "Any link", true, "", "href='http://a.example/b'>", {"http://a.example/b"}},
    {"quote at the end of a sentence", "Any link", true, "", "it's at http://a.example/b'.", {"http://a.example/b"}},
    // HTML character references
    {"named &amp;", "Any link", true, "", "href=\"http://a.example/?a=1&amp;b=2\"", {"http://a.example/?a=1&b=2"}},
    {"decimal and hex", "Any link", true, "", "http://a.example/?a&#38;b&#x26;c", {"http://a.example/?a&b&c"}},
    {"rarer named ones",
     "Any link",
     true,
     "",
     "http://a.example/&eacute;&nbsp;&hellip;x",
     {"http://a.example/\u00e9\u00a0\u2026x"}},
    {"&quot; ends the link", "Any link", true, "", "&quot;http://a.example/b&quot;", {"http://a.example/b"}},
    {"&gt; ends the link", "Any link", true, "", "&lt;http://a.example/b&gt;", {"http://a.example/b"}},
    {"legacy name before = kept",
     "Any link",
     true,
     "",
     "http://a.example/?x=1&copy=2",
     {"http://a.example/?x=1&copy=2"}},
    {"unknown name kept", "Any link", true, "", "http://a.example/?a=1&foo;b", {"http://a.example/?a=1&foo;b"}},
    {"without tidy no reference is read",
     "Any link",
     false,
     "",
     "http://a.example/?a=1&amp;b=2",
     {"http://a.example/?a=1&amp;b=2"}},
    // Markdown
    {"Markdown link", "Any link", true, "", "[docs](https://d.example/a_(b)) and more", {"https://d.example/a_(b)"}},
    {"Markdown link with a title", "Any link", true, "", "[x](http://d.example/p \"title\")", {"http://d.example/p"}},
    {"Markdown autolink", "Any link", true, "", "<https://d.example/>", {"https://d.example/"}},
    // IRIs and non-ASCII text
    {"IRI path", "Any link", true, "", "https://例え.jp/パス。次", {"https://例え.jp/パス"}},
    {"curly quotes around a link", "Any link", true, "", "\u201chttp://a.example/b\u201d", {"http://a.example/b"}},
    {"umlaut in the path", "https://", true, "", "https://a.example/m\u00fcller,", {"https://a.example/m\u00fcller"}},
    // Schemes and www.
    {"other schemes",
     "Any link",
     true,
     "",
     "git+ssh://g.example/r.git, svn://s.example/x and ldap://l.example",
     {"git+ssh://g.example/r.git", "svn://s.example/x", "ldap://l.example"}},
    {"the nine schemes",
     "Any link",
     false,
     "",
     "file:///a ftp://b gopher://c http://d https://e mailto:f@g news:h telnet:i wais:j",
     {"file:///a", "ftp://b", "gopher://c", "http://d", "https://e", "mailto:f@g", "news:h", "telnet:i", "wais:j"}},
    {"www. address", "Any link", true, "", "Visit www.example.org/page.", {"www.example.org/page"}},
    {"www. within a word is none", "Any link", true, "", "awww.example.org", {}},
    {"WWW. in upper case", "Any link", false, "", "WWW.EXAMPLE.ORG", {"WWW.EXAMPLE.ORG"}},
    {"scheme alone is none", "Any link", true, "", "http://. and (http://)", {}},
    {"letter case as written", "Any link", true, "", "HTTP://A.Example/X", {"HTTP://A.Example/X"}},
    {"tidy built-in type", "http://", true, "", "(http://a.example/x), https://b.example", {"http://a.example/x"}},
    // E-mail addresses
    {"plain address", "E-mail address", false, "", "Write to john.doe@example.com.", {"john.doe@example.com"}},
    {"mailto and query left out", "E-mail address", false, "", "mailto:j@example.org?subject=Hi", {"j@example.org"}},
    {"image names are no addresses", "E-mail address", false, "", "logo@2x.png icon@3x.jpg a@b", {}},
    {"unknown top-level domain", "E-mail address", false, "", "user@host.invalidtld", {}},
    {"address in angle brackets",
     "E-mail address",
     false,
     "",
     "Jo <jo+tag@mail.example.co.uk>",
     {"jo+tag@mail.example.co.uk"}},
    {"dots at the ends of the local part", "E-mail address", false, "", ".a..b.@x.com c..d@x.com", {"d@x.com"}},
    {"upper-case domain", "E-mail address", false, "", "ADMIN@EXAMPLE.DE", {"ADMIN@EXAMPLE.DE"}},
    // Phone numbers
    {"number with a plus", "Phone number (checked)", false, "", "Call +49 30 1234567 now", {"+49 30 1234567"}},
    {"spaces and hyphens make one number",
     "Phone number (checked)",
     false,
     "DE",
     "Tel. 030 123-456-78.",
     {"030 123-456-78"}},
    {"national number needs a region", "Phone number (checked)", false, "", "Tel. 030 12345678", {}},
    {"E.164 with tidy",
     "Phone number (checked)",
     true,
     "DE",
     "(030) 1234-5678 and +1 650 253 0000",
     {"+493012345678", "+16502530000"}},
    {"range of years", "Phone number (checked)", false, "DE", "in 1999-2022 and 2001/2005", {}},
    {"dates", "Phone number (checked)", false, "DE", "on 2022-01-15, 15.01.2022 or 15/01/2022", {}},
    {"long run of digits", "Phone number (checked)", false, "DE", "id 123456789012345678901234", {}},
    {"number within a word", "Phone number (checked)", false, "US", "abc6502530000def", {}},
    {"tidy built-in phone", "phone", true, "DE", "030 12345678 and 1999-2022", {"+493012345678", "1999-2022"}},
    {"built-in phone without tidy", "phone", false, "DE", "030 12345678", {"030 12345678"}},
};

// One loop covers the whole table. EXPECT rather than ASSERT lets the remaining rows run after a
// failure, and the label names the row that broke.
TEST(RefinedSearch, HardCases) {
    BuildLinkPatterns();
    for (const HardCase& test : kHardCases) {
        // The second argument is the text of a custom search, which no row of the table uses.
        const std::string pattern = PatternForSearchType(TypeNamed(test.type), "", {test.tidy, test.region});
        EXPECT_EQ(Found(test.text, pattern), test.expected) << test.label << ": " << test.text;
    }
}

// The nine link types and the two number types keep their built-in patterns unless tidy is asked
// for, so a row or a saved file of before finds exactly what it found.
TEST(RefinedSearch, BuiltInTypesKeepTheirPatternsWithoutTidy) {
    // The region is passed in both calls. Without tidy it must make no difference to the built-in
    // pattern; with tidy the same type has to give a refined pattern instead.
    for (int type = 0; type < LinkPatternCount; ++type) {
        EXPECT_EQ(PatternForSearchType(type, "", {false, "DE"}), LinkPatterns[type]) << type;
        EXPECT_TRUE(IsRefinedPattern(PatternForSearchType(type, "", {true, "DE"}))) << type;
    }
    // The outer parentheses belong to the raw string literal, so the expected pattern is (a\.b):
    // the custom text in one group, its dot escaped to match only a dot.
    EXPECT_EQ(PatternForSearchType(12, "a.b", {true, "DE"}), R"((a\.b))") << "tidy does not touch custom types";
    // The tests below write the types 13, 14 and 15 as plain numbers. If the types are renumbered,
    // this line fails and points to the cause.
    EXPECT_EQ(FirstRefinedSearchType, 13);
}

// A refined pattern reads back as its search, and a pattern that only looks like one is refused
// with a clear error rather than searched as something else.
TEST(RefinedSearch, PatternsReadBack) {
    // The members are type, tidy and region. The list mixes refined types with type 9, a built-in
    // one that has a refined pattern only because tidy is set.
    const RefinedSearch searches[] = {
        {13, true, ""}, {13, false, ""}, {14, false, ""}, {15, true, "DE"}, {9, true, "US"}};
    for (const RefinedSearch& search : searches) {
        EXPECT_EQ(ReadRefinedPattern(RefinedPattern(search)), search) << RefinedPattern(search);
        // Refined patterns must count as staying within a line, like any pattern whose matches
        // cannot run across a line end.
        EXPECT_TRUE(StaysWithinLines(RefinedPattern(search)));
    }
    // A region typed in small letters is raised to capitals when the pattern is made. Reading is
    // stricter: the same pattern with "de" in it is among the refused ones below.
    EXPECT_EQ(PatternForSearchType(15, "", {false, "de"}), RefinedPattern({15, false, "DE"}));
    // Dropping the region here means that one link search has one pattern text, whatever region
    // happens to be set.
    EXPECT_EQ(PatternForSearchType(13, "", {false, "DE"}), RefinedPattern({13, false, ""})) << "links take no region";
    // In order: nothing after the prefix, a type that does not exist, the custom type 12, a word
    // other than tidy or exact, an unknown region, a region in small letters, and a missing
    // closing parenthesis.
    for (const char* wrong : {"(*refined:)", "(*refined:99:tidy:)", "(*refined:12:tidy:)", "(*refined:13:neat:)",
                              "(*refined:15:exact:XX)", "(*refined:15:exact:de)", "(*refined:13:tidy:"}) {
        // Reading reports a bad pattern by an empty result, while a search with it throws. Both
        // are checked, since a caller may reach the search without reading the pattern first.
        EXPECT_FALSE(ReadRefinedPattern(wrong).has_value()) << wrong;
        MatchList list;
        EXPECT_THROW(ExtractMatches("http://a", wrong, true, list), AppError) << wrong;
    }
}

// Each match is recorded where its reported text begins in the file: a link or an address at its
// first byte, a number where it begins as written, whatever its tidy form.
TEST(RefinedSearch, OffsetsAreWhereTheMatchBegins) {
    const std::string text = "x (http://a.example/&amp;). mailto:j@x.com\n  +49 30 1234567";
    const struct {
        int type;
        SearchChoices choices;
        std::vector<uint64_t> offsets;
    } cases[] = {
        {13, {true, ""}, {3, 28}},
        {14, {false, ""}, {35}},
        {15, {true, ""}, {45}},
    };
    for (const auto& test : cases) {
        MatchList list;
        // The last argument is the offset of the text's first byte in the file. It is added to
        // each match, so the link at 3 has to be recorded at 1003.
        ExtractMatches(text, PatternForSearchType(test.type, "", test.choices), true, list, 1000);
        std::vector<uint64_t> expected;
        for (const uint64_t offset : test.offsets) {
            expected.push_back(1000 + offset);
        }
        EXPECT_EQ(Offsets(list), expected) << test.type;
    }
}

// Covers names with and without a semicolon, numbers in both bases and input that is no reference.
// Without the semicolon a name does not count before a letter or an equals sign: &ampx and &not=
// give nothing, while &amp at the end of the text is read. Numbers that are no valid character (0,
// a surrogate, beyond 10FFFF) still give a reference, to U+FFFD, so the text is consumed rather
// than left standing.
TEST(HtmlReferences, ReadsNamedAndNumericForms) {
    const struct {
        std::string_view text;
        std::string decoded;  // empty: no reference
        // Bytes of the source that the reference takes up, counting the ampersand and, where
        // present, the semicolon: 5 for &amp; but 4 for &amp without it.
        size_t length;
    } cases[] = {
        {"&amp;x", "&", 5},
        {"&AMP;", "&", 5},
        {"&amp", "&", 4},
        {"&ampx", "", 0},
        {"&#38;", "&", 5},
        {"&#x26;", "&", 6},
        {"&#X26", "&", 5},
        {"&#0;", "\uFFFD", 4},
        {"&#x110000;", "\uFFFD", 10},
        {"&#xD800;", "\uFFFD", 8},
        {"&#128;", "\u20AC", 6},
        {"&#;", "", 0},
        {"&notin;", "\u2209", 7},
        {"&not=", "", 0},
        {"&NotEqualTilde;", "\u2242\u0338", 15},
        {"&bogus;", "", 0},
        {"&", "", 0},
    };
    for (const auto& test : cases) {
        const auto reference = ReadCharacterReference(test.text);
        if (test.decoded.empty()) {
            EXPECT_FALSE(reference.has_value()) << test.text;
            continue;
        }
        // ASSERT, because the lines below read through the optional, which is undefined when it is
        // empty.
        ASSERT_TRUE(reference.has_value()) << test.text;
        EXPECT_EQ(reference->text, test.decoded) << test.text;
        EXPECT_EQ(reference->length, test.length) << test.text;
    }
}

TEST(TopLevelDomains, ReadsTheLastLabelOfEveryRule) {
    TempDir dir;
    const std::string path =
        dir.Write("list.dat", "// comment\n\ncom\nco.uk\n*.ck\n!www.ck\n\xe5\x8f\xb0\xe6\xb9\xbe\n  indented\n");
    const TopLevelDomains domains(path);
    for (const char* label : {"com", "COM", "uk", "ck", "\xe5\x8f\xb0\xe6\xb9\xbe"}) {
        EXPECT_TRUE(domains.Contains(label)) << label;
    }
    for (const char* label : {"co", "www", "indented", "comment", "png"}) {
        EXPECT_FALSE(domains.Contains(label)) << label;
    }
    // A list without a single rule is an error just like a missing file; otherwise each address
    // would quietly be refused for its domain.
    EXPECT_THROW(TopLevelDomains(dir.Write("empty.dat", "// nothing\n")), AppError);
    EXPECT_THROW(TopLevelDomains(dir.Path() + "/missing.dat"), AppError);
    EXPECT_TRUE(SystemTopLevelDomains().Contains("png") == false && SystemTopLevelDomains().Contains("de"));
}

// The patterns that the block and part tests run. Type 13 appears with and without tidy because
// tidy moves the end of a link, and the end is what a border is most likely to upset.
std::vector<std::string> RefinedPatterns() {
    return {PatternForSearchType(13, "", {true, ""}),   PatternForSearchType(13, "", {false, ""}),
            PatternForSearchType(4, "", {true, ""}),    PatternForSearchType(14, "", {}),
            PatternForSearchType(15, "", {true, "DE"}), PatternForSearchType(9, "", {true, "DE"})};
}

// Text made of the pieces that decide where a match ends, so that block and part borders fall
// beside openers, references, addresses and numbers; with a share of plain words between them.
std::string RandomText(std::mt19937& random, size_t bytes, double wordShare = 0) {
    static const std::string pieces[] = {"http://a.example/",
                                         "www.x.org",
                                         "git+ssh://h/",
                                         "(",
                                         ")",
                                         "\"",
                                         "'",
                                         "<",
                                         ">",
                                         "[",
                                         "]",
                                         ".",
                                         ",",
                                         "&amp;",
                                         "&#38;",
                                         "&quot;",
                                         " ",
                                         "\n",
                                         "j.d@x.com",
                                         "@",
                                         "mailto:",
                                         "+49 30 1234567",
                                         "030 123-45",
                                         "-",
                                         "1999",
                                         "2022",
                                         "\u00fc",
                                         "\u201d",
                                         "a",
                                         "Z",
                                         ":",
                                         "/",
                                         "_"};
    std::string text;
    std::uniform_real_distribution<double> share(0, 1);
    // Whole pieces are added until the size is reached, so the text may run past it by part of the
    // last piece.
    while (text.size() < bytes) {
        // The share drawn lies in [0, 1), so a wordShare of 0 never picks a word, and 0.97 picks
        // one about 97 times in 100.
        text += share(random) < wordShare
                    ? "words "
                    : pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
    }
    return text;
}

// Blocks of any size, as containers and small reads make them, give the matches of the whole text
// at the same offsets.
TEST(RefinedSearch, BlocksGiveTheMatchesOfTheWholeText) {
    BuildLinkPatterns();
    // A fixed seed, so that a failure comes back with the same texts on the next run.
    std::mt19937 random(2512);
    TempDir dir;
    for (int round = 0; round < 40; ++round) {
        const std::string text = RandomText(random, 200);
        const std::string path = dir.Write("random.txt", text);
        for (const std::string& pattern : RefinedPatterns()) {
            MatchList whole;
            ExtractMatches(text, pattern, true, whole);
            // A block of one byte puts a border after each byte; 3 and 7 fall inside pieces and
            // multi-byte characters at shifting places; 64 holds several pieces at once.
            for (const size_t blockBytes : {size_t{1}, size_t{3}, size_t{7}, size_t{64}}) {
                MatchList blocks;
                ExtractFileMatches(path, pattern, blocks, blockBytes);
                // ASSERT stops at the first difference, and the message carries the random text,
                // which can then be made into a row of the table above.
                ASSERT_TRUE(blocks == whole) << pattern << ", block " << blockBytes << ": " << text;
                ASSERT_EQ(Offsets(blocks), Offsets(whole)) << pattern << ", block " << blockBytes;
            }
        }
    }
}

// A large file cut into parts searched at once (-j N) gives the matches of one search from the front.
// The pieces are spread among words: libphonenumber reads a few MB of nothing but numbers slowly.
TEST(RefinedSearch, PartsGiveTheMatchesOfOneSearch) {
    BuildLinkPatterns();
    std::mt19937 random(17);
    // One MiB over PartedFileBytes, so that the file is large enough to be cut into parts.
    const std::string text = RandomText(random, PartedFileBytes + (1 << 20), 0.97);
    TempDir dir;
    const std::string path = dir.Write("large.txt", text);
    for (const std::string& pattern : RefinedPatterns()) {
        MatchList expected;
        // The reference result: the same call without threads reads the file from front to back.
        ExtractFileMatches(path, pattern, expected, DefaultBlockBytes);
        // Made anew for each pattern, so that partsRun counts the parts of this search alone.
        ThreadsForParts threads(3);
        MatchList found;
        ExtractFileMatches(path, pattern, found, DefaultBlockBytes, &threads);
        // Without this check the test would also pass if the file were not cut at all, as it would
        // then compare two equal runs.
        EXPECT_GT(threads.partsRun, 1u) << pattern;
        // The sizes are compared first, as a differing count tells more than the plain true or
        // false of the comparisons below.
        ASSERT_EQ(found.Size(), expected.Size()) << pattern;
        EXPECT_TRUE(found == expected) << pattern;
        EXPECT_TRUE(Offsets(found) == Offsets(expected)) << pattern;
    }
}

}  // namespace
}  // namespace velmora
