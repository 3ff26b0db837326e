#include "core/LinkCandidates.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

bool IsLetter(char c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

bool IsSchemeByte(char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a[i] | 0x20) != (b[i] | 0x20)) {
            return false;
        }
    }
    return true;
}

// "Any link" as the finder documents it, tried at every byte in turn.
std::optional<FoundLink> ReferenceNext(std::string_view text, std::size_t from) {
    const auto withBody = [&](std::size_t begin, std::size_t schemeLength) -> std::optional<FoundLink> {
        const std::size_t end = LinkBodyEnd(text, begin + schemeLength, LinkBody::Classic);
        return end > begin + schemeLength ? std::optional<FoundLink>(FoundLink{begin, end, schemeLength})
                                          : std::nullopt;
    };
    for (std::size_t at = from; at < text.size(); ++at) {
        std::optional<FoundLink> link;
        if (text[at] == ':' && text.substr(at + 1, 2) == "//") {
            std::size_t begin = at;
            while (begin > from && IsSchemeByte(text[begin - 1])) {
                --begin;
            }
            while (begin < at && !IsLetter(text[begin])) {
                ++begin;
            }
            if (begin < at) {
                link = withBody(begin, at + 3 - begin);
            }
        } else if (text[at] == ':') {
            for (const std::string_view scheme : SlashlessSchemes) {
                const std::size_t name = scheme.size() - 1;
                if (at >= from + name && SameIgnoringCase(text.substr(at - name, name), scheme.substr(0, name))) {
                    link = withBody(at - name, scheme.size());
                    break;
                }
            }
        } else if (SameIgnoringCase(text.substr(at, 4), "www.") &&
                   (at == 0 || !(IsSchemeByte(text[at - 1]) || text[at - 1] == '_' || text[at - 1] == '@'))) {
            link = withBody(at, 4);
        }
        if (link) {
            return link;
        }
    }
    return std::nullopt;
}

std::vector<std::pair<std::size_t, std::size_t>> AllLinks(std::string_view text, bool reference) {
    LinkFinder finder(text, "", LinkBody::Classic);
    std::vector<std::pair<std::size_t, std::size_t>> links;
    for (std::size_t from = 0;;) {
        const std::optional<FoundLink> link = reference ? ReferenceNext(text, from) : finder.Next(from);
        if (!link) {
            return links;
        }
        links.emplace_back(link->begin, link->end);
        from = link->end;
    }
}

// The finder looks for its candidates 16 or 32 bytes at a time, with a look one byte back: texts
// of the pieces that make or nearly make a link, at every place relative to the vectors.
TEST(LinkFinder, AnySchemeFindsWhatATryAtEveryByteFinds) {
    const std::vector<std::string> pieces = {
        "://", ":", "::", "mailto:", "MAILTO:", "news:", "NeWs:", "telnet:", "wais:", "www.", "WWW.", "wWw",
        "x",   "o", "s",  "T",       " ",       "\n",    "/",     "http",    "_",     "@",    "é",    "std::"};
    std::mt19937 random(32);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(0, 40)(random);
        for (int i = 0; i < count; ++i) {
            text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        }
        ASSERT_EQ(AllLinks(text, false), AllLinks(text, true)) << text;
    }
}

TEST(LinkFinder, AnySchemeAtTheEdgesOfTheText) {
    const struct {
        std::string_view text;
        std::vector<std::pair<std::size_t, std::size_t>> links;
    } cases[] = {
        {"news:x", {{0, 6}}},
        {":news:x", {{1, 7}}},
        {"a://b", {{0, 5}}},
        {"://b", {}},
        {"std::string and a: b", {}},
        {"www.x", {{0, 5}}},
        {"aww.x", {}},
        {"a www.", {}},
        {std::string_view("......................................mailto:q", 46), {{38, 46}}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(AllLinks(test.text, false), test.links) << test.text;
    }
}

}  // namespace
}  // namespace velmora
