#include "core/LinkHost.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velmora {
namespace {

TEST(LinkHost, TheHostOfTheAuthorityAsWritten) {
    const struct {
        std::string_view link;
        std::string_view host;
    } cases[] = {
        {"http://a.example/", "a.example"},
        {"HTTP://WWW.Example.COM", "WWW.Example.COM"},  // case is the caller's to fold
        {"http://a.example:8080/x", "a.example"},
        {"http://a.example:/x", "a.example"},
        {"http://user@a.example/", "a.example"},
        {"http://user:pass@a.example:21/", "a.example"},
        {"http://a@b@c.example/", "c.example"},  // only the last "@" can end user information
        {"ftp://u@h/p@q", "h"},                  // an "@" in the path is no user information
        {"http://a.example?q=1", "a.example"},
        {"http://a.example#top", "a.example"},
        {"http://a.example;x=1/", "a.example;x=1"},  // sub-delimiters may stand in a name
        {"http://10.0.0.1:80/", "10.0.0.1"},
        {"http://[2001:DB8::1]:8080/", "[2001:DB8::1]"},
        {"http://u@[::1]/", "[::1]"},
        {"http://[v1.x]/", "[v1.x]"},
        {"http://[::1/", ""},  // never closed
        {"http://%41.example/", "%41.example"},
        {"http://m\xc3\xbcnchen.example/", "m\xc3\xbcnchen.example"},
        {"http://xn--mnchen-3ya.example/", "xn--mnchen-3ya.example"},
        {"telnet://host.example:23", "host.example"},
        {"file://localhost/etc", "localhost"},
        {"file:///etc/passwd", ""},  // empty authority
        {"http://user@:80/", ""},    // empty host
        {"http://", ""},
        {"mailto:someone@mail.example", ""},  // no authority at all
        {"news:comp.lang.c", ""},
        {"http:/a.example/", ""},
        {"://a.example/", ""},       // no scheme
        {"1http://a.example/", ""},  // a scheme starts with a letter
        {"ht tp://a.example/", ""},
        {"no link", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinkHost(c.link), c.host) << c.link;
    }
}

TEST(LinkHost, LowerCasesAsciiLettersOnly) {
    std::string out = "left over";
    LowerCaseAscii("WWW.Example-9.COM", out);
    EXPECT_EQ(out, "www.example-9.com");
    // Bytes of other alphabets are not decoded, so their case stays: the text's encoding is unknown.
    LowerCaseAscii("M\xc3\x9cNCHEN.DE\xc9", out);
    EXPECT_EQ(out, "m\xc3\x9cnchen.de\xc9");
    LowerCaseAscii("", out);
    EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace velmora
