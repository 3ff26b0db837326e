// The addresses of the proxies that libcurl takes from the environment (http_proxy, https_proxy,
// all_proxy and their upper-case forms as libcurl reads them). A proxy on this machine or the local
// network is the user's own choice: connecting to it is no request to a private address, while a
// direct connection to the same kind of address is.
#pragma once

#include <sys/socket.h>

#include <string>
#include <vector>

namespace velmora {

class ProxyAddresses {
public:
    static ProxyAddresses FromEnvironment();

    // Whether address (with its port) is one of the proxies.
    bool Holds(const sockaddr* address) const;

private:
    void AddProxy(const std::string& proxyUrl);

    std::vector<sockaddr_storage> m_addresses;
};

}  // namespace velmora
