// Tidy links: where a link found with a wide body really ends, and its HTML character references
// read, so that the punctuation, brackets and quotes of the text around it stay out of it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct TidiedLink {
    std::string text;          // what is reported
    std::size_t rawBytes = 0;  // how many bytes of the link it takes
};

// The tidy form of link, a scheme of schemeLength bytes and a wide body, which stands just after
// opener (the byte before it, 0 at the start of a text):
// - after one of " ' < ( [ { it ends before the first matching closer in it that no opener in it balances;
// - its HTML character references are read, and one that stands for ", < or > ends it;
// - then, repeatedly, a trailing . , ; : ! ? ' " is dropped, and a trailing ) ] } unless the link
//   holds at least as many of its opener as of it.
// None when no more than the scheme is left.
std::optional<TidiedLink> TidyLink(std::string_view link, char opener, std::size_t schemeLength);

}  // namespace velmora
