/*
 * Finds addresses by jumping from one "@" to the next and growing outward from each: back over the
 * local part, then forward over the domain. The domain must then split into valid labels, the last
 * one a known top-level domain. A start offset moves past each "@" or reported address, and the
 * backward step stops at it, so results never overlap. The byte table at the end rests on the same
 * character tests as the search.
 */
#include "core/EmailAddresses.h"

#include <cctype>
#include <cstring>

namespace velmora {

namespace {

constexpr std::size_t kLongestLabel = 63;

bool IsAsciiAlnum(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // The range test comes first so that no locale can let bytes of 0x80 and above count as
    // letters.
    return byte < 0x80 && std::isalnum(byte) != 0;
}

bool IsLocalByte(char c) {
    // strchr also matches the terminating null of its set, so a zero byte must be ruled out first.
    return IsAsciiAlnum(c) || (c != 0 && std::strchr("!#$%*+-^_{|}~.", c) != nullptr);
}

bool IsDomainByte(char c) {
    return IsAsciiAlnum(c) || c == '-' || c == '.';
}

// The local part that ends at the "@" at, reaching back no further than from: the dot-atom after the
// last run of dots in it. Empty when it ends in a dot or holds no atom.
std::string_view LocalPartBefore(std::string_view text, std::size_t at, std::size_t from) {
    std::size_t begin = at;
    while (begin > from && IsLocalByte(text[begin - 1])) {
        --begin;
    }
    std::string_view local = text.substr(begin, at - begin);
    if (local.empty() || local.back() == '.') {
        return {};
    }
    // In "a..b.c" only "b.c" is kept.
    if (const std::size_t doubled = local.rfind(".."); doubled != std::string_view::npos) {
        local.remove_prefix(doubled + 2);
    }
    while (!local.empty() && local.front() == '.') {
        local.remove_prefix(1);
    }
    return local;
}

// The domain that begins at begin, up to a doubled dot and without dots and hyphens at its end.
std::string_view DomainFrom(std::string_view text, std::size_t begin) {
    std::size_t end = begin;
    while (end < text.size() && IsDomainByte(text[end])) {
        ++end;
    }
    std::string_view domain = text.substr(begin, end - begin);
    domain = domain.substr(0, domain.find(".."));
    while (!domain.empty() && (domain.back() == '.' || domain.back() == '-')) {
        domain.remove_suffix(1);
    }
    return domain;
}

bool IsDomainOfAddress(std::string_view domain, const TopLevelDomains& domains) {
    std::size_t labels = 0;
    std::string_view last;
    while (!domain.empty()) {
        const std::size_t dot = domain.find('.');
        const std::string_view label = domain.substr(0, dot);
        if (label.empty() || label.size() > kLongestLabel || label.front() == '-' || label.back() == '-') {
            return false;
        }
        ++labels;
        last = label;
        // The last label has no dot after it, and npos + 1 would wrap to 0 and loop forever.
        domain.remove_prefix(dot == std::string_view::npos ? domain.size() : dot + 1);
    }
    return labels >= 2 && domains.Contains(last);
}

}  // namespace

void FindEmailAddresses(std::string_view text, const TopLevelDomains& domains,
                        const std::function<void(std::size_t begin, std::size_t end)>& found) {
    std::size_t from = 0;
    while (from < text.size()) {
        const auto* sign = static_cast<const char*>(std::memchr(text.data() + from, '@', text.size() - from));
        if (sign == nullptr) {
            return;
        }
        const auto at = static_cast<std::size_t>(sign - text.data());
        const std::string_view local = LocalPartBefore(text, at, from);
        const std::string_view domain = DomainFrom(text, at + 1);
        if (local.empty() || !IsDomainOfAddress(domain, domains)) {
            from = at + 1;
            continue;
        }
        // Both views point into text, so the pointer difference is an offset; the empty local
        // part, which may point nowhere, is already rejected.
        const auto begin = static_cast<std::size_t>(local.data() - text.data());
        const std::size_t end = at + 1 + domain.size();
        found(begin, end);
        from = end;
    }
}

std::array<bool, 256> BytesOutsideEmailAddresses() {
    std::array<bool, 256> outside{};
    for (int c = 0; c < 256; ++c) {
        outside[c] = !IsLocalByte(static_cast<char>(c)) && !IsDomainByte(static_cast<char>(c)) && c != '@' && c != 0;
    }
    outside['\n'] = true;
    outside[0] = true;
    return outside;
}

}  // namespace velmora
