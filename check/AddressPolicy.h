// Which network addresses a link check keeps away from unless asked: a link found in a file must not
// make the checker knock on the doors of this machine or of its local network.
#pragma once

#include <sys/socket.h>

namespace velmora {

// True for loopback, private (10/8, 172.16/12, 192.168/16, 100.64/10 shared), link-local (169.254/16,
// fe80::/10), unique-local (fc00::/7), unspecified and multicast addresses, also when an IPv6 address
// carries an IPv4 one (::ffff:a.b.c.d, ::a.b.c.d). Any family other than IPv4 and IPv6 counts as
// private: it cannot be a public web server.
bool IsPrivateAddress(const sockaddr* address);

}  // namespace velmora
