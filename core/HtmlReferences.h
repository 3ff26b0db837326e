// HTML character references (&amp; &#38; &#x26; and the other named and numeric forms) read into the
// text they stand for, as links copied from HTML carry them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct DecodedReference {
    std::string text;    // UTF-8
    std::size_t length;  // bytes of the reference, "&" and ";" included
};

// The reference at the start of text (which begins with "&"), or none when the bytes there are no
// reference. A named reference needs its ";" unless it is one of HTML's legacy names not followed by
// "=", as a browser reads attribute values; a numeric one that names no character gives U+FFFD, and
// one from 128 to 159 the character windows-1252 has there.
std::optional<DecodedReference> ReadCharacterReference(std::string_view text);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace velmora
