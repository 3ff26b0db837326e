/*
 * Collects the socket addresses of the proxies named in the environment and tells whether a given
 * address is one of them. FromEnvironment passes each variable that is set to AddProxy, which
 * parses it with libcurl, resolves the host and stores every address found. Holds then compares
 * family, address and port with that list. The list is filled once, so a later change of the
 * environment or of the name's addresses is not seen.
 */
#include "check/ProxyAddresses.h"

#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "check/CurlLibrary.h"

namespace velmora {

namespace {

// The family, address and port of a socket address, without the rest of the structure.
bool SameEndpoint(const sockaddr* a, const sockaddr* b) {
    if (a->sa_family != b->sa_family) {
        return false;
    }
    // Both ports are in network byte order, so they compare without conversion.
    if (a->sa_family == AF_INET) {
        const auto* x = reinterpret_cast<const sockaddr_in*>(a);
        const auto* y = reinterpret_cast<const sockaddr_in*>(b);
        return x->sin_port == y->sin_port && x->sin_addr.s_addr == y->sin_addr.s_addr;
    }
    if (a->sa_family == AF_INET6) {
        const auto* x = reinterpret_cast<const sockaddr_in6*>(a);
        const auto* y = reinterpret_cast<const sockaddr_in6*>(b);
        return x->sin6_port == y->sin6_port && std::memcmp(&x->sin6_addr, &y->sin6_addr, sizeof x->sin6_addr) == 0;
    }
    // Sockets of other families, such as AF_UNIX, match nothing.
    return false;
}

}  // namespace

ProxyAddresses ProxyAddresses::FromEnvironment() {
    // libcurl reads http_proxy only in lower case (HTTP_PROXY could be set by a web server's CGI).
    ProxyAddresses proxies;
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        // An empty variable counts as unset. The same proxy under two names is stored twice, which
        // does not change what Holds answers.
        if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0') {
            proxies.AddProxy(value);
        }
    }
    return proxies;
}

void ProxyAddresses::AddProxy(const std::string& proxyUrl) {
    const std::unique_ptr<CURLU, decltype(Curl().curl_url_cleanup)> url(Curl().curl_url(), Curl().curl_url_cleanup);
    if (!url || Curl().curl_url_set(url.get(), CURLUPART_URL, proxyUrl.c_str(), CURLU_GUESS_SCHEME) != CURLUE_OK) {
        return;
    }
    char* host = nullptr;
    char* port = nullptr;
    if (Curl().curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        Curl().curl_url_get(url.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        std::string name = host;
        // libcurl returns an IPv6 host in brackets, while getaddrinfo wants it bare.
        if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
            name = name.substr(1, name.size() - 2);
        }
        addrinfo hints{};
        // Without a socket type getaddrinfo would list each address once per type. The family
        // stays unspecified, so IPv4 and IPv6 addresses both come back.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(name.c_str(), port, &hints, &found) == 0) {
            for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
                sockaddr_storage address{};
                // The copy is bounded by both sizes; the rest of the structure stays zero.
                std::memcpy(&address, entry->ai_addr, std::min<size_t>(entry->ai_addrlen, sizeof address));
                m_addresses.push_back(address);
            }
            freeaddrinfo(found);
        }
    }
    // Reached on failure too: a pointer that was not filled is still null, which curl_free
    // accepts.
    Curl().curl_free(host);
    Curl().curl_free(port);
}

bool ProxyAddresses::Holds(const sockaddr* address) const {
    for (const sockaddr_storage& proxy : m_addresses) {
        if (SameEndpoint(reinterpret_cast<const sockaddr*>(&proxy), address)) {
            return true;
        }
    }
    return false;
}

}  // namespace velmora
