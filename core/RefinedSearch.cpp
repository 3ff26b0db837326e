/*
 * Writes a refined search as a pattern string, reads such a string back, and runs the search over
 * text by handing it to the finder for its kind of type. ReadRefinedPattern is where the type
 * index and the region are checked; collecting matches and asking for outside bytes rely on that
 * and look the type up directly. Matches go to the caller's list at textOffset plus their place in
 * text, so a long text can be searched in pieces.
 */
#include "core/RefinedSearch.h"

#include <charconv>

#include "core/EmailAddresses.h"
#include "core/LinkCandidates.h"
#include "core/LinkTidy.h"
#include "core/PhoneNumbers.h"
#include "core/SearchTypes.h"
#include "core/TopLevelDomains.h"

namespace velmora {

namespace {

constexpr std::string_view kMarker = "(*refined:";
constexpr std::string_view kTidy = "tidy";
constexpr std::string_view kExact = "exact";

// Indexes the table without a range check, so searchType must already lie between 0 and
// SearchTypeCount - 1.
SearchKind KindOf(const RefinedSearch& search) {
    return SearchTypeTable[search.searchType].kind;
}

void CollectLinks(std::string_view text, const RefinedSearch& search, MatchList& list, uint64_t textOffset) {
    const bool anyScheme = KindOf(search) == SearchKind::AnyLink;
    const std::string_view scheme = anyScheme ? std::string_view{} : SearchTypeTable[search.searchType].text;
    LinkFinder finder(text, scheme, search.tidy ? LinkBody::Wide : LinkBody::Classic);
    std::size_t from = 0;
    while (const std::optional<FoundLink> link = finder.Next(from)) {
        const std::string_view found = text.substr(link->begin, link->end - link->begin);
        if (!search.tidy) {
            list.Append(found, textOffset + link->begin);
            from = link->end;
            continue;
        }
        // Zero stands for no byte before the link, when it begins the text.
        const char opener = link->begin > 0 ? text[link->begin - 1] : 0;
        const std::optional<TidiedLink> tidied = TidyLink(found, opener, link->schemeLength);
        if (!tidied) {
            // A find that tidies to nothing is dropped, but the search resumes just after its
            // scheme, not at its end, so a link further inside the same stretch is still found:
            // with begin 10 and schemeLength 8 it goes on at 18.
            from = link->begin + link->schemeLength;
            continue;
        }
        list.Append(tidied->text, textOffset + link->begin);
        // Moves on by the bytes used in text, not by the length of the tidied text, which may
        // differ.
        from = link->begin + tidied->rawBytes;
    }
}

void CollectEmailAddresses(std::string_view text, MatchList& list, uint64_t textOffset) {
    FindEmailAddresses(text, SystemTopLevelDomains(), [&](std::size_t begin, std::size_t end) {
        list.Append(text.substr(begin, end - begin), textOffset + begin);
    });
}

void CollectPhoneNumbers(std::string_view text, const RefinedSearch& search, MatchList& list, uint64_t textOffset) {
    FindPhoneNumbers(text, search.region, [&](std::size_t begin, std::size_t end, const std::string& e164) {
        // The offset is that of the number as written, even when its E.164 form is what gets
        // listed.
        list.Append(search.tidy ? std::string_view(e164) : text.substr(begin, end - begin), textOffset + begin);
    });
}

}  // namespace

// Type 3 with tidy results and region DE gives "(*refined:3:tidy:DE)"; without a region it ends in
// "tidy:)".
std::string RefinedPattern(const RefinedSearch& search) {
    return std::string(kMarker) + std::to_string(search.searchType) + ":" + std::string(search.tidy ? kTidy : kExact) +
           ":" + search.region + ")";
}

bool IsRefinedPattern(std::string_view pattern) {
    return pattern.starts_with(kMarker);
}

std::optional<RefinedSearch> ReadRefinedPattern(std::string_view pattern) {
    if (!IsRefinedPattern(pattern) || !pattern.ends_with(")")) {
        return std::nullopt;
    }
    // Leaves "3:tidy:DE" of "(*refined:3:tidy:DE)". The subtraction cannot wrap: the marker does
    // not end in a bracket, so a pattern that passed both tests is longer than it.
    std::string_view fields = pattern.substr(kMarker.size(), pattern.size() - kMarker.size() - 1);
    RefinedSearch search;
    const auto [typeEnd, error] = std::from_chars(fields.data(), fields.data() + fields.size(), search.searchType);
    // The test for the end must come before typeEnd is read, as the number may be the last thing
    // in fields.
    if (error != std::errc{} || typeEnd == fields.data() + fields.size() || *typeEnd != ':') {
        return std::nullopt;
    }
    fields.remove_prefix(static_cast<std::size_t>(typeEnd - fields.data()) + 1);
    const std::size_t colon = fields.find(':');
    const std::string_view tidy = fields.substr(0, colon);
    // Without a second colon, tidy holds the whole rest; returning here also keeps colon + 1 below
    // from wrapping to 0.
    if (colon == std::string_view::npos || (tidy != kTidy && tidy != kExact)) {
        return std::nullopt;
    }
    search.tidy = tidy == kTidy;
    search.region = std::string(fields.substr(colon + 1));
    // from_chars accepts a minus sign, hence the test below zero. The range is tested before the
    // type is looked at further, and a region not in normal form is refused rather than converted.
    if (search.searchType < 0 || search.searchType >= SearchTypeCount || IsCustomSearchType(search.searchType) ||
        !IsPhoneRegion(search.region) || search.region != NormalRegion(search.region)) {
        return std::nullopt;
    }
    return search;
}

bool IsLinkSearchType(int searchType) {
    if (searchType < 0 || searchType >= SearchTypeCount) {
        return false;
    }
    const SearchKind kind = SearchTypeTable[searchType].kind;
    return kind == SearchKind::Link || kind == SearchKind::AnyLink;
}

void CollectRefinedMatches(std::string_view text, const RefinedSearch& search, MatchList& list, uint64_t textOffset) {
    switch (KindOf(search)) {
        case SearchKind::Link:
        case SearchKind::AnyLink:
            CollectLinks(text, search, list, textOffset);
            break;
        case SearchKind::EmailAddress:
            CollectEmailAddresses(text, list, textOffset);
            break;
        case SearchKind::CheckedNumber:
            CollectPhoneNumbers(text, search, list, textOffset);
            break;
        case SearchKind::Number:
        case SearchKind::CustomText:
            break;
    }
}

void AppendTidyNumbers(const MatchList& written, const std::string& region, MatchList& list) {
    written.ForEachPlaced([&](std::string_view number, uint64_t offset) {
        // A number without an E.164 form is kept as written, so none visited is dropped.
        const std::optional<std::string> e164 = E164Form(number, region);
        list.Append(e164 ? std::string_view(*e164) : number, offset);
    });
}

std::array<bool, 256> BytesOutsideRefinedMatches(const RefinedSearch& search) {
    switch (KindOf(search)) {
        case SearchKind::Link:
        case SearchKind::AnyLink:
            // The link body must be chosen as in CollectLinks, or the bytes marked would not fit
            // the links found.
            return BytesOutsideLinks(search.tidy ? LinkBody::Wide : LinkBody::Classic, search.tidy);
        case SearchKind::EmailAddress:
            return BytesOutsideEmailAddresses();
        case SearchKind::CheckedNumber:
            return BytesOutsidePhoneNumbers();
        case SearchKind::Number:
        case SearchKind::CustomText:
            break;
    }
    std::array<bool, 256> lineEnds{};
    lineEnds['\n'] = true;
    return lineEnds;
}

}  // namespace velmora
