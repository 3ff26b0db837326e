// The search types: what each looks for and the text by which the dialog and -t name it.
#pragma once

#include <array>
#include <string_view>

namespace velmora {

// What a search type looks for: a link of one scheme, a phone or fax number, the user's own text, a
// link of any scheme, an e-mail address, or a phone number that libphonenumber reads as valid.
enum class SearchKind { Link, Number, CustomText, AnyLink, EmailAddress, CheckedNumber };

// One search type: the item text that the New Search dialog lists and velmora-extract's -t takes (no
// language file replaces it), and what it looks for. A link type's text is also its scheme, which
// holds no character special in a regular expression.
struct SearchTypeRow {
    std::string_view text;
    SearchKind kind;
};

// Every search type, in the order of the dialog's list: a search type is an index into this table,
// and settings and saved files keep that index, so a new type is a new row at the end. The types
// before the custom ones have a built-in pattern, indexed by type; those after them are searched as
// refined searches (core/RefinedSearch).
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
    SearchTypeRow{"Any link", SearchKind::AnyLink},
    SearchTypeRow{"E-mail address", SearchKind::EmailAddress},
    SearchTypeRow{"Phone number (checked)", SearchKind::CheckedNumber},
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

// The first type after the custom ones: it and those after it are searched as refined searches only.
inline constexpr int FirstRefinedSearchType = [] {
    int type = LinkPatternCount;
    while (type < SearchTypeCount && SearchTypeTable[type].kind == SearchKind::CustomText) {
        ++type;
    }
    return type;
}();

// True for the types that search for the user's own text (the dialog shows its text field for them).
constexpr bool IsCustomSearchType(int searchType) {
    return searchType >= 0 && searchType < SearchTypeCount &&
           SearchTypeTable[searchType].kind == SearchKind::CustomText;
}

}  // namespace velmora
