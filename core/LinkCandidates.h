// Where links stand in a text: a link of one scheme or of any scheme, with the body of characters
// that follows its scheme, found by plain byte scans so that a search runs at the speed of reading.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace velmora {

// The characters a link's body may hold. Classic: those of the built-in link patterns (a few
// punctuation marks and the locale's word characters). Wide: every character a URL or IRI may hold
// (unreserved, reserved and "%", and any UTF-8 encoded non-ASCII character but Unicode's spaces,
// quotation marks, ellipsis and ideographic full stop and comma).
enum class LinkBody { Classic, Wide };

struct FoundLink {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t schemeLength = 0;  // "http://", "mailto:" or "www." at the link's start
};

// The schemes that need no "//" after them and are still links.
inline constexpr std::array<std::string_view, 4> SlashlessSchemes = {"mailto:", "news:", "telnet:", "wais:"};

// Finds the links of one text in order. With a scheme (such as "http://") a link is that scheme in
// any letter case followed by at least one body character; without one it is any scheme followed by
// "://" (a letter, then letters, digits, "+", "-" or "."), one of SlashlessSchemes, or "www." in any
// letter case not within a word, each followed by at least one body character.
class LinkFinder {
public:
    LinkFinder(std::string_view text, std::string_view scheme, LinkBody body);

    // The first link that begins at or after from and looks at no byte before from, or none.
    std::optional<FoundLink> Next(std::size_t from);

private:
    std::optional<FoundLink> NextOfScheme(std::size_t from);
    std::optional<FoundLink> NextOfAnyScheme(std::size_t from);
    std::optional<FoundLink> LinkAtColon(std::size_t colon, std::size_t from) const;
    std::optional<FoundLink> WithBody(std::size_t begin, std::size_t schemeLength) const;
    std::size_t NextHit(std::size_t& cached, std::size_t from, std::string_view needle) const;

    std::string_view m_text;
    std::string_view m_scheme;
    LinkBody m_body;
    // The next place of each byte or text scanned for, kept while it lies at or after the search
    // (npos when there is none); kUnknown until it is looked for.
    static constexpr std::size_t kUnknown = std::string_view::npos - 1;
    std::size_t m_nextLower = kUnknown;
    std::size_t m_nextUpper = kUnknown;
};

// Where a run of body characters that begins at begin ends.
std::size_t LinkBodyEnd(std::string_view text, std::size_t begin, LinkBody body);

// True for the bytes that no link with the body can hold and that a link's search does not look at
// before a link: a search that begins just after one finds what a search from the front finds.
// With openers, the bytes that tidy links read as an opener before a link are not among them.
std::array<bool, 256> BytesOutsideLinks(LinkBody body, bool openers);

}  // namespace velmora
