// The searches that one regular expression cannot make: "Any link", e-mail addresses, checked phone
// numbers, and the built-in link and number types with tidy results. A row keeps such a search in
// its pattern string, as it keeps a regular expression, in a form that no regular expression takes
// (it begins with "(*refined:", a verb the pattern library refuses), so that every place that hands
// a row's pattern to the search hands this on unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/MatchList.h"

namespace velmora {

struct RefinedSearch {
    int searchType = 0;  // an index into SearchTypeTable, not a custom type
    bool tidy = false;
    std::string region;  // for the number types; upper case or empty
    bool operator==(const RefinedSearch&) const = default;
};

// The pattern string that stands for search.
std::string RefinedPattern(const RefinedSearch& search);

// True when pattern is in the refined form, whether or not it reads as a search.
bool IsRefinedPattern(std::string_view pattern);

// The search a refined pattern stands for; none when it is not in the form or names no such search.
std::optional<RefinedSearch> ReadRefinedPattern(std::string_view pattern);

// True for the types that can only be searched as a refined search, and for the built-in link types,
// which are with tidy results.
bool IsLinkSearchType(int searchType);

// Appends every match of search in text (of a type other than the built-in number types, whose
// matches are those of their built-in pattern, tidied by AppendTidyNumbers) to list, leftmost first and without
// overlap, each at its offset in text plus textOffset: a link or address where it begins, a number where it begins as
// written. A byte before text counts as none: what is searched from just after a byte that
// BytesOutsideRefinedMatches marks is found as it would be from the front.
// Throws AppError when what the search needs (the list of top-level domains) cannot be read.
void CollectRefinedMatches(std::string_view text, const RefinedSearch& search, MatchList& list, uint64_t textOffset);

// Appends the numbers of written at their offsets, each in its E.164 form where it reads as a valid
// number of region, else as written.
void AppendTidyNumbers(const MatchList& written, const std::string& region, MatchList& list);

// The bytes that no match of search holds and that the search does not read beside one; the line
// end among them. For the built-in number types only the line end: those of their pattern hold.
std::array<bool, 256> BytesOutsideRefinedMatches(const RefinedSearch& search);

}  // namespace velmora
