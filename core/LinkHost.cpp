#include "core/LinkHost.h"

namespace velmora {

namespace {

constexpr bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool IsSchemeCharacter(char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The authority of link: what stands between "scheme://" and the path, query or fragment that
// follows; empty when the link has none.
std::string_view Authority(std::string_view link) {
    const size_t colon = link.find(':');
    if (colon == std::string_view::npos || colon == 0 || !IsAsciiLetter(link.front())) {
        return {};
    }
    for (size_t i = 1; i < colon; ++i) {
        if (!IsSchemeCharacter(link[i])) {
            return {};
        }
    }
    std::string_view rest = link.substr(colon + 1);
    if (!rest.starts_with("//")) {
        return {};
    }
    rest.remove_prefix(2);
    return rest.substr(0, rest.find_first_of("/?#"));
}

}  // namespace

std::string_view LinkHost(std::string_view link) {
    std::string_view authority = Authority(link);
    // The user information cannot hold "@", nor can the host: the last "@" ends the user information.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        return close == std::string_view::npos ? std::string_view() : authority.substr(0, close + 1);
    }
    // A name or an IPv4 address holds no ":", so the first one starts the port.
    return authority.substr(0, authority.find(':'));
}

void LowerCaseAscii(std::string_view text, std::string& out) {
    out.assign(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

}  // namespace velmora
