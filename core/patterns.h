// What the program looks for: the search types, the built-in link patterns, the escaping of a
// user's literal text, and the run of one pattern over one file's bytes (PCRE2, JIT when available).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/MatchList.h"

namespace velmora {

// Index into the fixed list of search types shown in the New Search dialog.
inline constexpr int SearchTypeCount = 13;
inline constexpr int DefaultSearchType = 3;  // "http://"
inline constexpr int LinkPatternCount = SearchTypeCount - 2;

// The item texts of the search types, in index order; no language file replaces them.
const std::array<std::string_view, SearchTypeCount>& SearchTypeTexts();

// Closes the capturing group that a scheme entry opens: a run of link-body characters.
inline constexpr std::string_view LinkBodySuffix = R"((?:[\$\+\%\~\/\?\;\:\@\&\=\.\-]+|\w+)+))";

// The process-wide table of link patterns: the base entries until BuildLinkPatterns completes
// them in place, read only afterwards.
extern std::array<std::string, LinkPatternCount> LinkPatterns;

// Completes LinkPatterns: schemes become "(" + scheme + LinkBodySuffix, phone and fax "(" + entry + ")".
void BuildLinkPatterns();

// Makes every regular-expression metacharacter of text literal by a backslash before it.
std::string EscapeRegExText(std::string_view text);

// The pattern every row of a search carries. customText counts only for the two custom types.
std::string PatternForSearchType(int searchType, std::string_view customText);

// Runs pattern over text (any bytes, zero bytes included) and appends every captured text to
// list, leftmost first and without overlap; with clearFirst the list is emptied first.
// Throws AppError when the pattern does not compile or the library fails during the search.
void ExtractMatches(std::string_view text, const std::string& pattern, bool clearFirst, MatchList& list);

}  // namespace velmora
