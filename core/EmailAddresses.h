// E-mail addresses in a text: local@domain, with a dot-atom local part and a domain whose last label
// is a top-level domain, so that names such as logo@2x.png are left alone.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

#include "core/TopLevelDomains.h"

namespace velmora {

// Calls found(begin, end) for every address in text, leftmost first and without overlap. The local
// part holds letters, digits and ! # $ % * + - ^ _ { | } ~, with single dots between them; the domain
// at least two labels of letters, digits and inner hyphens. Dots and hyphens at the end of the
// domain, and what a "mailto:" or a "?query" around the address adds, are not part of it.
void FindEmailAddresses(std::string_view text, const TopLevelDomains& domains,
                        const std::function<void(std::size_t begin, std::size_t end)>& found);

// True for the bytes that no address holds: a search that begins just after one finds what a
// search from the front finds.
std::array<bool, 256> BytesOutsideEmailAddresses();

}  // namespace velmora
