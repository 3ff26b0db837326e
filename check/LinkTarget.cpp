/*
 * Sorts a link by its scheme, reads from its text what must be known before a request, and settles
 * file links on the spot. ClassifyLink takes the scheme from SchemeOf and hands only http and
 * https links to libcurl's URL parser; ParseUrl, UrlPart and LiteralAddress then yield the host
 * key and the address the host spells out. CheckFileLink uses the same parser to get a decoded
 * local path and asks stat about it. No host name is looked up here.
 */
#include "check/LinkTarget.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "check/CurlLibrary.h"
#include "fileio/AppError.h"

namespace velmora {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { Curl().curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Text handed out by curl_url_get comes from libcurl, so it must go back through curl_free rather
// than delete.
struct CurlFree {
    void operator()(char* text) const { Curl().curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlFree>;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerText(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = Lower(c);
    }
    return lower;
}

// The scheme in lower case: the text before the first ":", when it is one.
std::string SchemeOf(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return {};
    }
    // A character outside the set means the colon belongs to something else: "a/b:c" gives an
    // empty string, which ClassifyLink files under Other.
    for (const char c : url.substr(0, colon)) {
        const bool allowed =
            (Lower(c) >= 'a' && Lower(c) <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!allowed) {
            return {};
        }
    }
    return LowerText(url.substr(0, colon));
}

UrlHandle ParseUrl(std::string_view url) {
    UrlHandle handle(Curl().curl_url());
    if (!handle || Curl().curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
        return nullptr;
    }
    return handle;
}

std::string UrlPart(CURLU* url, CURLUPart part, unsigned int flags = 0) {
    char* text = nullptr;
    if (Curl().curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) {
        return {};
    }
    // The returned string is copied out before owned frees libcurl's buffer.
    const CurlText owned(text);
    return owned.get();
}

std::optional<sockaddr_storage> LiteralAddress(std::string host, const std::string& port) {
    sockaddr_storage storage{};
    const auto portNumber = static_cast<std::uint16_t>(std::strtoul(port.c_str(), nullptr, 10));
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        // inet_pton reads no zone, so "fe80::1%eth0" is cut to "fe80::1"; without a "%" find gives
        // npos and the host stays whole.
        host = host.substr(0, host.find('%'));
        auto& ipv6 = reinterpret_cast<sockaddr_in6&>(storage);
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_port = htons(portNumber);
        if (inet_pton(AF_INET6, host.c_str(), &ipv6.sin6_addr) == 1) {
            return storage;
        }
        return std::nullopt;
    }
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(storage);
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(portNumber);
    if (inet_pton(AF_INET, host.c_str(), &ipv4.sin_addr) == 1) {
        return storage;
    }
    return std::nullopt;
}

}  // namespace

LinkTarget ClassifyLink(std::string_view url) {
    const std::string scheme = SchemeOf(url);
    if (scheme == "file") {
        return {LinkKind::File, {}, {}, false};
    }
    if (scheme != "http" && scheme != "https") {
        return {LinkKind::Other, {}, {}, false};
    }
    const UrlHandle handle = ParseUrl(url);
    if (!handle) {
        return {LinkKind::Invalid, {}, {}, false};
    }
    const std::string host = LowerText(UrlPart(handle.get(), CURLUPART_HOST));
    const std::string port = UrlPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (host.empty()) {
        return {LinkKind::Invalid, {}, {}, false};
    }
    return {LinkKind::Web, host + ":" + port, LiteralAddress(host, port),
            host == "localhost" || host.ends_with(".localhost")};
}

LinkResult CheckFileLink(std::string_view url) {
    // "file://HOST/path": libcurl refuses to read a host other than this machine's names.
    if (url.size() > 7 && url.substr(5, 2) == "//") {
        const std::string host = LowerText(url.substr(7, url.find('/', 7) - 7));
        if (!host.empty() && host != "localhost" && host != "127.0.0.1") {
            return {Verdict::Skipped, 0, {}, "file on another machine", false};
        }
    }
    const UrlHandle handle = ParseUrl(url);
    if (!handle) {
        return {Verdict::Error, 0, {}, "not a valid file address", false};
    }
    const std::string path = UrlPart(handle.get(), CURLUPART_PATH, CURLU_URLDECODE);
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        // errno still holds stat's reason here; an empty path never reached stat, so it gets
        // ENOENT instead.
        return {Verdict::Broken, 0, {}, SystemErrorText(path.empty() ? ENOENT : errno), false};
    }
    return {Verdict::Ok, 0, {}, {}, false};
}

}  // namespace velmora
