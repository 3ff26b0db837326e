/*
 * Decodes the character reference at the start of a text into UTF-8 and tells how many bytes it
 * took. ReadCharacterReference looks at the byte after "&" and hands over to the numeric or the
 * named reader. The numeric one collects digits, maps the number to a code point and encodes it,
 * while the named one looks its text up in the sorted entity table. Both work on the whole
 * remaining text and stop by themselves where the reference ends.
 */
#include "core/HtmlReferences.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/HtmlEntityTable.h"

namespace velmora {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The longest name in the table is 32 characters long with its ";".
constexpr std::size_t kLongestName = 32;

// What numeric references from 128 to 159 stand for: the characters of windows-1252, as pages
// labelled Latin-1 meant them (0 where that code page has none and the number is kept).
constexpr std::array<char32_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool IsAsciiAlnum(char c) {
    // isalnum follows the locale and may accept bytes from 0x80 on, hence the second test.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 0x80;
}

std::optional<std::string_view> EntityText(std::string_view name) {
    // Binary search, so the table must stay sorted by name in the byte order of string_view's
    // operator<.
    const auto found =
        std::lower_bound(HtmlEntities.begin(), HtmlEntities.end(), name,
                         [](const HtmlEntity& entity, std::string_view key) { return entity.name < key; });
    if (found == HtmlEntities.end() || found->name != name) {
        return std::nullopt;
    }
    return found->text;
}

char32_t CharacterOfNumber(char32_t number) {
    if (number == 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF)) {
        return kReplacement;
    }
    // Example: 0x80 gives 0x20AC, while 0x81 has a 0 in the table and stays 0x81.
    if (number >= 0x80 && number <= 0x9F && kWindows1252[number - 0x80] != 0) {
        return kWindows1252[number - 0x80];
    }
    return number;
}

std::optional<DecodedReference> ReadNumericReference(std::string_view text) {
    // text begins with "&#"
    const bool hex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
    std::size_t at = hex ? 3 : 2;
    const std::size_t digitsStart = at;
    // Capped at 0x110000 after each digit, so the next step reaches at most 0x110000 * 16 + 15,
    // which fits 32 bits however many digits follow.
    char32_t number = 0;
    for (; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && std::isxdigit(c) != 0 && c < 0x80) {
            digit = std::tolower(c) - 'a' + 10;
        }
        if (digit < 0) {
            break;
        }
        // Past the last code point the number only has to stay too large.
        number = std::min<char32_t>(number * (hex ? 16 : 10) + static_cast<char32_t>(digit), 0x110000);
    }
    // "&#" or "&#x" without a digit after it is no reference.
    if (at == digitsStart) {
        return std::nullopt;
    }
    if (at < text.size() && text[at] == ';') {
        ++at;
    }
    DecodedReference decoded{{}, at};
    AppendUtf8(decoded.text, CharacterOfNumber(number));
    return decoded;
}

std::optional<DecodedReference> ReadNamedReference(std::string_view text) {
    std::size_t end = 1;
    // Stops after kLongestName characters, so a longer run of letters leaves an alphanumeric byte
    // at text[end], which is refused below.
    while (end < text.size() && end <= kLongestName && IsAsciiAlnum(text[end])) {
        ++end;
    }
    if (end == 1) {
        return std::nullopt;
    }
    const std::string_view name = text.substr(1, end - 1);
    if (end < text.size() && text[end] == ';') {
        // The ";" is part of the key: for "&amp;" end is 4 and substr(1, 4) is "amp;".
        if (const auto found = EntityText(text.substr(1, end))) {
            return DecodedReference{std::string(*found), end + 1};
        }
    }
    // A legacy name without ";" counts only where it is not followed by "=" (a query's "&copy=2").
    if (end < text.size() && (text[end] == '=' || IsAsciiAlnum(text[end]))) {
        return std::nullopt;
    }
    // Also reached when the name with its ";" is not in the table; the length then leaves the ";"
    // unread.
    if (const auto found = EntityText(name)) {
        return DecodedReference{std::string(*found), end};
    }
    return std::nullopt;
}

}  // namespace

// Does not check for surrogates or numbers above 0x10FFFF; the numeric reader replaces those
// beforehand. Example: 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::optional<DecodedReference> ReadCharacterReference(std::string_view text) {
    if (text.size() < 2 || text[0] != '&') {
        return std::nullopt;
    }
    return text[1] == '#' ? ReadNumericReference(text) : ReadNamedReference(text);
}

}  // namespace velmora
