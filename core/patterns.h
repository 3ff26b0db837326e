// What the program looks for: the search types, the built-in link patterns, the escaping of a
// user's literal text, and the run of one pattern over one file's bytes (PCRE2, JIT when available).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/MatchList.h"

namespace velmora {

// What a search type looks for: a link of one scheme, a phone or fax number, or the user's own text.
enum class SearchKind { Link, Number, CustomText };

// One search type: the item text that the New Search dialog lists and velmora-extract's -t takes (no
// language file replaces it), and what it looks for. A link type's text is also its scheme, which
// holds no character special in a regular expression.
struct SearchTypeRow {
    std::string_view text;
    SearchKind kind;
};

// Every search type, in the order of the dialog's list: a search type is an index into this table.
// Adding a type is one row; the custom types stay last, since the built-in patterns are indexed by type.
inline constexpr std::array SearchTypeTable = {
    SearchTypeRow{"file://", SearchKind::Link},
    SearchTypeRow{"ftp://", SearchKind::Link},
    SearchTypeRow{"gopher://", SearchKind::Link},
    SearchTypeRow{"http://", SearchKind::Link},
    SearchTypeRow{"https://", SearchKind::Link},
    SearchTypeRow{"mailto:", SearchKind::Link},
    SearchTypeRow{"news:", SearchKind::Link},
    SearchTypeRow{"telnet:", SearchKind::Link},
    SearchTypeRow{"wais:", SearchKind::Link},
    SearchTypeRow{"phone", SearchKind::Number},
    SearchTypeRow{"fax", SearchKind::Number},
    SearchTypeRow{"Custom Link", SearchKind::CustomText},
    SearchTypeRow{"Custom Text", SearchKind::CustomText},
};

inline constexpr int SearchTypeCount = static_cast<int>(SearchTypeTable.size());
inline constexpr int DefaultSearchType = 3;  // "http://"

// The types with a built-in pattern: every type before the first custom one.
inline constexpr int LinkPatternCount = [] {
    int count = 0;
    while (count < SearchTypeCount && SearchTypeTable[count].kind != SearchKind::CustomText) {
        ++count;
    }
    return count;
}();

// True for the types that search for the user's own text (the dialog shows its text field for them).
constexpr bool IsCustomSearchType(int searchType) {
    return searchType >= 0 && searchType < SearchTypeCount &&
           SearchTypeTable[searchType].kind == SearchKind::CustomText;
}

// The item texts of the search types, in index order.
const std::array<std::string_view, SearchTypeCount>& SearchTypeTexts();

// Closes the capturing group that a scheme entry opens: a run of link-body characters.
inline constexpr std::string_view LinkBodySuffix = R"((?:[\$\+\%\~\/\?\;\:\@\&\=\.\-]+|\w+)+))";

// The built-in pattern of every type before the custom ones: a link type's "(" + scheme +
// LinkBodySuffix, a number type's "(\d+[\- ]*\d+)". Made from SearchTypeTable when the program is
// loaded and constant afterwards, so a search never meets an incomplete table.
extern const std::array<std::string, LinkPatternCount> LinkPatterns;

// The start-up step that readies the link patterns: the table is complete from program load, and
// this checks that every built-in pattern compiles. Throws AppError naming the library's complaint.
void BuildLinkPatterns();

// Whether searches may use the pattern library's JIT compiler (by default they do, where it works).
// Without it they run on the library's interpreter: slower, with the same matches, and still in time
// linear in the bytes searched. Affects the searches that start after the call, on every thread.
void SetJitAllowed(bool allowed);

// Whether a search whose pattern begins with one of several bytes (a class such as \d) looks for
// the next such byte itself, with vector code, before it runs the pattern there (by default it
// does). The matches are the same either way; the plain way is kept to compare against. Affects
// the searches that start after the call, on every thread.
void SetStartScanAllowed(bool allowed);

// True when searches can use the JIT compiler: it is allowed and compiles a pattern here.
// Throws AppError as BuildLinkPatterns does.
bool JitAvailable();

// Makes every regular-expression metacharacter of text literal by a backslash before it.
std::string EscapeRegExText(std::string_view text);

// The pattern every row of a search carries. customText counts only for the two custom types.
std::string PatternForSearchType(int searchType, std::string_view customText);

// True when the pattern is built only of literal bytes other than LF, escaped punctuation, \d, \w,
// classes of those, groups, alternatives and the quantifiers * + ? (greedy or lazy), as every
// pattern a search can be given is. Such a pattern can neither match a line end nor look at any
// byte beyond its match, nor look back, so a search that begins just after a line end is
// independent of everything before it.
bool StaysWithinLines(std::string_view pattern);

// For a pattern that StaysWithinLines: true for each byte that no match of it can hold, line end
// among them. A search that begins just after such a byte finds what a search from the front finds
// from there on, so a large file can be cut there into parts searched apart. Case and the locale's
// \d and \w count as in the search. For any other pattern only the line end is marked.
std::array<bool, 256> BytesOutsideMatches(std::string_view pattern);

// Runs pattern over text (any bytes, zero bytes included) and appends every captured text to
// list, leftmost first and without overlap; with clearFirst the list is emptied first. Each text
// is recorded at its offset in text plus textOffset, the place of text in a larger one (a group that
// took no part at the offset of its match).
// Throws AppError when the pattern does not compile or the library fails during the search.
void ExtractMatches(std::string_view text, const std::string& pattern, bool clearFirst, MatchList& list,
                    uint64_t textOffset = 0);

}  // namespace velmora
