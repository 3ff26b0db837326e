// The host a link points to, read from the link's authority as URIs define it (RFC 3986):
// "scheme://[userinfo@]host[:port]/...".
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The host of link as it is written, or empty text when the link has none: no "//" after the scheme
// (mailto:a@b.example, news:group), an empty authority (file:///tmp), or an empty host after the user
// information and port are taken away. An IPv6 or future literal keeps its brackets ("[::1]"); a
// bracket that is never closed gives no host. Letter case is left as it stands.
std::string_view LinkHost(std::string_view link);

// text with the ASCII letters A-Z lower-cased into out (which it replaces); every other byte, those
// of a name written in another alphabet included, stays as it is.
void LowerCaseAscii(std::string_view text, std::string& out);

}  // namespace velmora
