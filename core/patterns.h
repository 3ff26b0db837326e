// What the program looks for: the search types, the built-in link patterns, the escaping of a
// user's literal text, and the run of one pattern over one file's bytes (PCRE2, JIT when available).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/MatchList.h"
#include "core/SearchTypes.h"

namespace velmora {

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

// What a user chooses beside the search type. tidy: links cut where the text around them begins and
// their HTML character references read, numbers in their E.164 form (no effect on the custom types).
// region: the country whose phone numbers a number type reads ("DE"; empty for none).
struct SearchChoices {
    bool tidy = false;
    std::string region;
};

// The pattern every row of a search carries. customText counts only for the two custom types. A
// built-in type without tidy has its built-in pattern; the other types and tidy have a refined one.
std::string PatternForSearchType(int searchType, std::string_view customText, const SearchChoices& choices = {});

// True when the pattern is built only of literal bytes other than LF, escaped punctuation, \d, \w,
// classes of those, groups, alternatives and the quantifiers * + ? (greedy or lazy), as every
// pattern a search can be given is. Such a pattern can neither match a line end nor look at any
// byte beyond its match, nor look back, so a search that begins just after a line end is
// independent of everything before it. True as well for a refined search (core/RefinedSearch),
// which holds no line end and reads a byte beside a match only as BytesOutsideMatches allows.
bool StaysWithinLines(std::string_view pattern);

// For a pattern that StaysWithinLines: true for each byte that no match of it can hold, line end
// among them. A search that begins just after such a byte finds what a search from the front finds
// from there on, so a large file can be cut there into parts searched apart. Case and the locale's
// \d and \w count as in the search. For a refined search, the bytes it marks as safe. For any other
// pattern only the line end is marked.
std::array<bool, 256> BytesOutsideMatches(std::string_view pattern);

// Runs pattern over text (any bytes, zero bytes included) and appends every captured text to
// list, leftmost first and without overlap; with clearFirst the list is emptied first. Each text
// is recorded at its offset in text plus textOffset, the place of text in a larger one (a group that
// took no part at the offset of its match). A refined pattern runs its refined search.
// Throws AppError when the pattern does not compile or the library fails during the search.
void ExtractMatches(std::string_view text, const std::string& pattern, bool clearFirst, MatchList& list,
                    uint64_t textOffset = 0);

}  // namespace velmora
