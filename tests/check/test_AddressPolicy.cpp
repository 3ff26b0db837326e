/*
 * Checks which socket addresses the address policy counts as private. A helper turns address text
 * into the sockaddr that the policy takes, and a table pairs texts with expected answers. A
 * separate test passes an address that is neither IPv4 nor IPv6.
 */
#include "check/AddressPolicy.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <string>

namespace velmora {
namespace {

bool IsPrivate(const std::string& text) {
    sockaddr_in6 ipv6{};
    ipv6.sin6_family = AF_INET6;
    if (inet_pton(AF_INET6, text.c_str(), &ipv6.sin6_addr) == 1) {
        return IsPrivateAddress(reinterpret_cast<const sockaddr*>(&ipv6));
    }
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    EXPECT_EQ(inet_pton(AF_INET, text.c_str(), &ipv4.sin_addr), 1) << text;
    return IsPrivateAddress(reinterpret_cast<const sockaddr*>(&ipv4));
}

TEST(IsPrivateAddress, TellsLocalNetworksFromPublicOnes) {
    struct Case {
        const char* address;
        bool isPrivate;
    };
    const Case cases[] = {
        {"127.0.0.1", true},
        {"127.255.255.254", true},
        {"10.1.2.3", true},
        {"172.16.0.1", true},
        {"172.31.255.255", true},
        {"172.32.0.1", false},
        {"172.15.255.255", false},
        {"192.168.1.1", true},
        {"192.169.0.1", false},
        {"169.254.169.254", true},
        {"100.64.0.1", true},
        {"100.128.0.1", false},
        {"0.0.0.0", true},
        {"224.0.0.1", true},
        {"255.255.255.255", true},
        {"8.8.8.8", false},
        {"93.184.216.34", false},
        {"::1", true},
        {"::", true},
        {"fe80::1", true},
        {"febf::1", true},
        {"fc00::1", true},
        {"fd12:3456::1", true},
        {"ff02::1", true},
        {"::ffff:127.0.0.1", true},
        {"::ffff:192.168.0.1", true},
        {"::ffff:8.8.8.8", false},
        {"2001:db8::1", false},
        {"2606:4700::1111", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPrivate(c.address), c.isPrivate) << c.address;
    }
}

TEST(IsPrivateAddress, CountsOtherFamiliesAsPrivate) {
    sockaddr local{};
    local.sa_family = AF_UNIX;
    EXPECT_TRUE(IsPrivateAddress(&local));
}

}  // namespace
}  // namespace velmora
