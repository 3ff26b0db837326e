#include "core/LinkTidy.h"

#include <algorithm>
#include <vector>

#include "core/HtmlReferences.h"

namespace velmora {

namespace {

char CloserOf(char opener) {
    switch (opener) {
        case '"':
            return '"';
        case '\'':
            return '\'';
        case '<':
            return '>';
        case '(':
            return ')';
        case '[':
            return ']';
        case '{':
            return '}';
        default:
            return 0;
    }
}

// The bytes of link before the first closer of opener that no opener within balances.
std::size_t BytesBeforeCloser(std::string_view link, char opener) {
    const char closer = CloserOf(opener);
    if (closer == 0) {
        return link.size();
    }
    int open = 0;
    for (std::size_t at = 0; at < link.size(); ++at) {
        if (link[at] == closer) {
            if (open == 0) {
                return at;
            }
            --open;
        } else if (link[at] == opener) {
            ++open;
        }
    }
    return link.size();
}

// The text with its references read, up to one that stands for a character no link holds. ends
// receives, for each byte of the text, the bytes of link taken up to and including it.
std::string ReadReferences(std::string_view link, std::vector<std::size_t>& ends) {
    // A reference hardly ever takes fewer bytes than what it stands for: room for the link itself
    // spares the growth one byte at a time.
    std::string text;
    text.reserve(link.size());
    ends.reserve(link.size());
    for (std::size_t at = 0; at < link.size();) {
        // The bytes up to the next "&" are taken as they are, at once.
        const std::size_t run = std::min(link.find('&', at), link.size());
        if (run > at) {
            text.append(link.substr(at, run - at));
            for (std::size_t end = at + 1; end <= run; ++end) {
                ends.push_back(end);
            }
            at = run;
            continue;
        }
        const auto reference = ReadCharacterReference(link.substr(at));
        if (!reference) {
            text += link[at++];
            ends.push_back(at);
            continue;
        }
        if (reference->text == "\"" || reference->text == "<" || reference->text == ">") {
            break;
        }
        text += reference->text;
        at += reference->length;
        ends.resize(text.size(), at);
    }
    return text;
}

bool DropsTrailing(const std::string& text) {
    static constexpr std::string_view kAlwaysDropped = ".,;:!?'\"";
    const char last = text.back();
    if (kAlwaysDropped.find(last) != std::string_view::npos) {
        return true;
    }
    const char opener = last == ')' ? '(' : last == ']' ? '[' : last == '}' ? '{' : 0;
    if (opener == 0) {
        return false;
    }
    return std::count(text.begin(), text.end(), opener) < std::count(text.begin(), text.end(), last);
}

}  // namespace

std::optional<TidiedLink> TidyLink(std::string_view link, char opener, std::size_t schemeLength) {
    link = link.substr(0, BytesBeforeCloser(link, opener));
    std::vector<std::size_t> ends;
    std::string text = ReadReferences(link, ends);
    while (!text.empty() && DropsTrailing(text)) {
        text.pop_back();
    }
    // The scheme is plain ASCII, so its bytes are the first bytes of the text.
    if (text.size() <= schemeLength) {
        return std::nullopt;
    }
    const std::size_t rawBytes = ends[text.size() - 1];
    return TidiedLink{std::move(text), rawBytes};
}

}  // namespace velmora
