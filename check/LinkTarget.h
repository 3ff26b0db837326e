// What a link points at, before anything is asked: a web address with the host it goes to, a file
// on this machine, or something this checker does not ask.
#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>

#include "check/LinkVerdict.h"

namespace velmora {

enum class LinkKind {
    Web,      // http or https, well formed
    File,     // file://
    Other,    // any other scheme: not checked
    Invalid,  // http or https that cannot be read as an address
};

struct LinkTarget {
    LinkKind kind = LinkKind::Other;
    std::string hostKey;  // lower-case host name and port, "a.example:443": what the per-host limit counts
    // The host written as an address, with the port: judged before any request, since a proxy
    // would connect to it for us.
    std::optional<sockaddr_storage> literalAddress;
    bool localName = false;  // "localhost" or a name below it, which never leaves this machine
};

LinkTarget ClassifyLink(std::string_view url);

// Whether the file a file:// link names exists on this machine: ok, broken with the system's reason,
// or skipped when the link names another machine.
LinkResult CheckFileLink(std::string_view url);

}  // namespace velmora
