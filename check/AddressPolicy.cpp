/*
 * Decides whether a socket address is local by turning IPv4 into a host-order number and matching
 * it against a table of prefixes. IPv6 is tested on its raw bytes, and an address that carries an
 * IPv4 one goes back through the same table, so both families share one set of IPv4 rules.
 */
#include "check/AddressPolicy.h"

#include <netinet/in.h>

#include <cstdint>
#include <cstring>

namespace velmora {

namespace {

bool IsPrivateIpv4(std::uint32_t address) {
    const auto within = [address](std::uint32_t network, int bits) {
        const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        return (address & mask) == network;
    };
    return within(0x00000000, 8)      // "this network", 0.0.0.0
           || within(0x0a000000, 8)   // 10/8
           || within(0x64400000, 10)  // 100.64/10, shared by carrier NAT
           || within(0x7f000000, 8)   // loopback
           || within(0xa9fe0000, 16)  // link-local
           || within(0xac100000, 12)  // 172.16/12
           || within(0xc0a80000, 16)  // 192.168/16
           || within(0xe0000000, 4)   // multicast
           || within(0xf0000000, 4);  // reserved, broadcast
}

std::uint32_t Ipv4At(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

bool IsPrivateIpv6(const unsigned char* bytes) {
    static constexpr unsigned char kZeros[12] = {};
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(bytes, kZeros, 12) == 0 || std::memcmp(bytes, kMapped, 12) == 0) {
        // ::1 and :: fall in here too: 0.0.0.1 and 0.0.0.0 are in 0/8.
        return IsPrivateIpv4(Ipv4At(bytes + 12));
    }
    return (bytes[0] & 0xfe) == 0xfc                           // unique-local fc00::/7
           || (bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80)  // link-local fe80::/10
           || (bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0xc0)  // site-local fec0::/10, deprecated
           || bytes[0] == 0xff;                                // multicast
}

}  // namespace

bool IsPrivateAddress(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        sockaddr_in ipv4{};
        // Copied out rather than cast, as a sockaddr may be less strictly aligned; the caller's
        // storage must hold a whole sockaddr_in.
        std::memcpy(&ipv4, address, sizeof ipv4);
        return IsPrivateIpv4(ntohl(ipv4.sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 ipv6{};
        std::memcpy(&ipv6, address, sizeof ipv6);
        return IsPrivateIpv6(ipv6.sin6_addr.s6_addr);
    }
    return true;
}

}  // namespace velmora
