#include "core/LinkCandidates.h"

#include "core/AsciiCase.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace velmora {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

constexpr std::string_view kWideAscii =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";
constexpr std::string_view kClassicPunctuation = "$+%~/?;:@&=.-_";

// The bytes of a body, ASCII only for the wide one (its non-ASCII characters are read as UTF-8).
// The classic one takes the word characters of the locale, as the built-in patterns' \w does.
const std::array<bool, 256>& BodyBytes(LinkBody body) {
    static const std::array<bool, 256> wide = [] {
        std::array<bool, 256> bytes{};
        for (const char c : kWideAscii) {
            bytes[static_cast<unsigned char>(c)] = true;
        }
        return bytes;
    }();
    static const std::array<bool, 256> classic = [] {
        std::array<bool, 256> bytes{};
        for (int c = 0; c < 256; ++c) {
            bytes[c] = std::isalnum(c) != 0;
        }
        for (const char c : kClassicPunctuation) {
            bytes[static_cast<unsigned char>(c)] = true;
        }
        return bytes;
    }();
    return body == LinkBody::Wide ? wide : classic;
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeByte(char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Non-ASCII characters that end a wide body: spaces, quotation marks and sentence punctuation,
// which stand around links in text far more often than in them. Dashes stay (a page title in a
// path holds them).
bool EndsWideBody(char32_t c) {
    return c == 0xA0 || c == 0xAB || c == 0xBB || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2018 && c <= 0x201F) ||
           c == 0x2026 || (c >= 0x2028 && c <= 0x202F) || c == 0x2039 || c == 0x203A || (c >= 0x205F && c <= 0x206F) ||
           (c >= 0x3000 && c <= 0x3002) || c == 0xFEFF || (c >= 0xFF01 && c <= 0xFF0F);
}

// The length of the valid UTF-8 character at text[at] that a wide body may hold, or 0.
std::size_t WideCharacterLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || EndsWideBody(c)) {
        return 0;
    }
    return length;
}

bool IsWww(const char* bytes) {
    return (bytes[0] | 0x20) == 'w' && (bytes[1] | 0x20) == 'w' && (bytes[2] | 0x20) == 'w' && bytes[3] == '.';
}

// The letters that end the names of SlashlessSchemes, which the colon scans below look for before a
// colon: a scheme added there must end in one of them, or the scans be taught its letter.
constexpr bool SchemeNamesEndIn(std::string_view letters) {
    for (const std::string_view scheme : SlashlessSchemes) {
        if (scheme.size() < 2 || scheme.back() != ':' || letters.find(scheme[scheme.size() - 2]) == letters.npos) {
            return false;
        }
    }
    return true;
}
static_assert(SchemeNamesEndIn("ost"));

// Whether the colon at data[at] can end a scheme: followed by "//", or after the last letter of
// one of SlashlessSchemes (o, s or t). Most colons in text end neither ("Note:", "std::").
bool MayEndScheme(const char* data, std::size_t size, std::size_t at) {
    if (size - at >= 3 && data[at + 1] == '/' && data[at + 2] == '/') {
        return true;
    }
    const char before = at > 0 ? static_cast<char>(data[at - 1] | 0x20) : '\0';
    return before == 'o' || before == 's' || before == 't';
}

bool IsCandidateAt(const char* data, std::size_t size, std::size_t at) {
    return (data[at] == ':' && MayEndScheme(data, size, at)) || (size - at >= 4 && IsWww(data + at));
}

#if defined(__x86_64__)
// The vector part of NextColonOrWww: from at (at least 1, as the vectors look one byte back) while
// a whole vector and the three bytes after it fit; returns the first candidate, or where it stopped
// (at or past size - kBytes - 3) with found false. Colons that end a scheme and "www." are found
// with compares of shifted loads: a candidate needs no more than the vectors at its own place.
#define VELMORA_DEFINE_CANDIDATE_SCAN(Name, Attributes, Vector, kBytes, Splat, Load, Equal, Or, And, Mask)          \
    Attributes std::size_t Name(const char* data, std::size_t size, std::size_t at, bool& found) {                  \
        const Vector caseBit = Splat(0x20);                                                                         \
        const auto load = [data](std::size_t offset)                                                                \
                              Attributes { return Load(reinterpret_cast<const Vector*>(data + offset)); };          \
        const auto is = [&](std::size_t offset, char byte) Attributes { return Equal(load(offset), Splat(byte)); }; \
        const auto isLower = [&](std::size_t offset, char letter)                                                   \
                                 Attributes { return Equal(Or(load(offset), caseBit), Splat(letter)); };            \
        for (; at + (kBytes) + 3 <= size; at += (kBytes)) {                                                         \
            const Vector www =                                                                                      \
                And(And(isLower(at, 'w'), isLower(at + 1, 'w')), And(isLower(at + 2, 'w'), is(at + 3, '.')));       \
            const Vector slashes = And(is(at + 1, '/'), is(at + 2, '/'));                                           \
            const Vector schemeLetter = Or(Or(isLower(at - 1, 'o'), isLower(at - 1, 's')), isLower(at - 1, 't'));   \
            const Vector ends = And(is(at, ':'), Or(slashes, schemeLetter));                                        \
            if (const auto mask = static_cast<uint32_t>(Mask(Or(ends, www))); mask != 0) {                          \
                found = true;                                                                                       \
                return at + static_cast<std::size_t>(__builtin_ctz(mask));                                          \
            }                                                                                                       \
        }                                                                                                           \
        found = false;                                                                                              \
        return at;                                                                                                  \
    }

VELMORA_DEFINE_CANDIDATE_SCAN(FindCandidateSse2, , __m128i, 16, _mm_set1_epi8, _mm_loadu_si128, _mm_cmpeq_epi8,
                              _mm_or_si128, _mm_and_si128, _mm_movemask_epi8)
VELMORA_DEFINE_CANDIDATE_SCAN(FindCandidateAvx2, __attribute__((target("avx2"))), __m256i, 32, _mm256_set1_epi8,
                              _mm256_loadu_si256, _mm256_cmpeq_epi8, _mm256_or_si256, _mm256_and_si256,
                              _mm256_movemask_epi8)
#undef VELMORA_DEFINE_CANDIDATE_SCAN

using CandidateScan = std::size_t (*)(const char* data, std::size_t size, std::size_t at, bool& found);

CandidateScan BestCandidateScan() {
    static const CandidateScan best = __builtin_cpu_supports("avx2") ? &FindCandidateAvx2 : &FindCandidateSse2;
    return best;
}
#endif

// The first place at or after from that holds a colon that may end a scheme (MayEndScheme) or
// begins "www." in any letter case, or npos. "Any link" looks at every byte of a file here: 16 or
// 32 at a time, so that it reads at about the speed of memory.
std::size_t NextColonOrWww(std::string_view text, std::size_t from) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t at = from;
#if defined(__x86_64__)
    if (at == 0 && size > 0) {
        if (IsCandidateAt(data, size, 0)) {
            return 0;
        }
        at = 1;
    }
    bool found = false;
    at = BestCandidateScan()(data, size, at, found);
    if (found) {
        return at;
    }
#endif
    for (; at < size; ++at) {
        if (IsCandidateAt(data, size, at)) {
            return at;
        }
    }
    return kNone;
}

}  // namespace

std::size_t LinkBodyEnd(std::string_view text, std::size_t begin, LinkBody body) {
    const std::array<bool, 256>& bytes = BodyBytes(body);
    std::size_t at = begin;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (bytes[byte]) {
            ++at;
        } else if (body == LinkBody::Wide && byte >= 0x80) {
            const std::size_t length = WideCharacterLength(text, at);
            if (length == 0) {
                break;
            }
            at += length;
        } else {
            break;
        }
    }
    return at;
}

std::array<bool, 256> BytesOutsideLinks(LinkBody body, bool openers) {
    const std::array<bool, 256>& bytes = BodyBytes(body);
    std::array<bool, 256> outside{};
    for (int c = 0; c < 256; ++c) {
        // A wide body may hold any byte from 128 on, as part of a character.
        outside[c] = !bytes[c] && !(body == LinkBody::Wide && c >= 0x80) && !IsSchemeByte(static_cast<char>(c));
    }
    if (openers) {
        for (const char c : std::string_view("\"'<([{")) {
            outside[static_cast<unsigned char>(c)] = false;
        }
    }
    outside['\n'] = true;
    return outside;
}

LinkFinder::LinkFinder(std::string_view text, std::string_view scheme, LinkBody body)
    : m_text(text), m_scheme(scheme), m_body(body) {}

std::optional<FoundLink> LinkFinder::Next(std::size_t from) {
    return m_scheme.empty() ? NextOfAnyScheme(from) : NextOfScheme(from);
}

// The place of needle at or after from, kept in cached until the search passes it. A search that
// begins just after a byte outside links sees that byte as it sees the start of the text.
std::size_t LinkFinder::NextHit(std::size_t& cached, std::size_t from, std::string_view needle) const {
    if (cached != kUnknown && (cached == kNone || cached >= from)) {
        return cached;
    }
    if (from >= m_text.size()) {
        return cached = kNone;
    }
    const void* found = needle.size() == 1
                            ? std::memchr(m_text.data() + from, needle[0], m_text.size() - from)
                            : memmem(m_text.data() + from, m_text.size() - from, needle.data(), needle.size());
    cached = found == nullptr ? kNone : static_cast<std::size_t>(static_cast<const char*>(found) - m_text.data());
    return cached;
}

std::optional<FoundLink> LinkFinder::WithBody(std::size_t begin, std::size_t schemeLength) const {
    const std::size_t end = LinkBodyEnd(m_text, begin + schemeLength, m_body);
    if (end == begin + schemeLength) {
        return std::nullopt;
    }
    return FoundLink{begin, end, schemeLength};
}

std::optional<FoundLink> LinkFinder::NextOfScheme(std::size_t from) {
    const char first = m_scheme[0];
    const char lower[2] = {static_cast<char>(std::tolower(static_cast<unsigned char>(first))), 0};
    const char upper[2] = {static_cast<char>(std::toupper(static_cast<unsigned char>(first))), 0};
    for (std::size_t at = from;;) {
        const std::size_t lowerHit = NextHit(m_nextLower, at, std::string_view(lower, 1));
        const std::size_t upperHit = NextHit(m_nextUpper, at, std::string_view(upper, 1));
        const std::size_t hit = std::min(lowerHit, upperHit);
        if (hit == kNone) {
            return std::nullopt;
        }
        if (EqualIgnoringAsciiCase(m_text.substr(hit, m_scheme.size()), m_scheme)) {
            if (auto link = WithBody(hit, m_scheme.size())) {
                return link;
            }
        }
        at = hit + 1;
    }
}

// A colon ends a scheme: "scheme://" with the scheme's bytes before it, or one of the slashless
// schemes. The scheme reaches back no further than from, and begins with a letter.
std::optional<FoundLink> LinkFinder::LinkAtColon(std::size_t colon, std::size_t from) const {
    if (m_text.substr(colon + 1, 2) == "//") {
        std::size_t begin = colon;
        while (begin > from && IsSchemeByte(m_text[begin - 1])) {
            --begin;
        }
        while (begin < colon && !IsAsciiLetter(m_text[begin])) {
            ++begin;
        }
        if (begin == colon) {
            return std::nullopt;
        }
        return WithBody(begin, colon + 3 - begin);
    }
    for (const std::string_view scheme : SlashlessSchemes) {
        const std::size_t name = scheme.size() - 1;
        if (colon >= from + name && EqualIgnoringAsciiCase(m_text.substr(colon - name, name), scheme.substr(0, name))) {
            return WithBody(colon - name, scheme.size());
        }
    }
    return std::nullopt;
}

std::optional<FoundLink> LinkFinder::NextOfAnyScheme(std::size_t from) {
    for (std::size_t at = from;;) {
        const std::size_t hit = NextColonOrWww(m_text, at);
        if (hit == kNone) {
            return std::nullopt;
        }
        if (m_text[hit] == ':') {
            if (auto link = LinkAtColon(hit, from)) {
                return link;
            }
        } else if (hit == 0 || !(IsSchemeByte(m_text[hit - 1]) || m_text[hit - 1] == '_' || m_text[hit - 1] == '@')) {
            if (auto link = WithBody(hit, 4)) {
                return link;
            }
        }
        at = hit + 1;
    }
}

}  // namespace velmora
