// A second, deliberately plain implementation of the search rules, written without the pattern
// library, against which the fuzz targets check ExtractMatches. It assumes the C locale: word
// characters are ASCII letters, digits and "_", and only ASCII letters match regardless of case.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/MatchList.h"
#include "core/patterns.h"

namespace velmora::fuzzing {

inline char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A word character, or one of the 13 symbols a link body may hold.
inline bool IsLinkBodyChar(char c) {
    constexpr std::string_view kSymbols = "$+%~/?;:@&=.-";
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           kSymbols.find(c) != std::string_view::npos;
}

inline bool EqualsCaseless(std::string_view text, std::size_t at, std::string_view literal) {
    if (text.size() - at < literal.size()) {
        return false;
    }
    for (std::size_t k = 0; k < literal.size(); ++k) {
        if (LowerAscii(text[at + k]) != LowerAscii(literal[k])) {
            return false;
        }
    }
    return true;
}

// Length of the match that starts exactly at `at`, or 0 for none. Each rule is an anchored match.
using AnchoredMatch = std::size_t (*)(std::string_view text, std::size_t at, std::string_view literal);

// A scheme followed by the longest run of body characters; without one body character no link.
inline std::size_t MatchLink(std::string_view text, std::size_t at, std::string_view scheme) {
    if (!EqualsCaseless(text, at, scheme)) {
        return 0;
    }
    std::size_t end = at + scheme.size();
    while (end < text.size() && IsLinkBodyChar(text[end])) {
        ++end;
    }
    return end > at + scheme.size() ? end - at : 0;
}

// Digits, hyphens or blanks, digits, as a backtracking matcher takes them: the greedy first run, the
// separators and a second run when digits follow the separators; otherwise the first run alone, split
// before its last digit, which needs at least two digits.
inline std::size_t MatchNumber(std::string_view text, std::size_t at, std::string_view) {
    std::size_t firstEnd = at;
    while (firstEnd < text.size() && IsDigit(text[firstEnd])) {
        ++firstEnd;
    }
    if (firstEnd == at) {
        return 0;
    }
    std::size_t separatorsEnd = firstEnd;
    while (separatorsEnd < text.size() && (text[separatorsEnd] == '-' || text[separatorsEnd] == ' ')) {
        ++separatorsEnd;
    }
    if (separatorsEnd < text.size() && IsDigit(text[separatorsEnd])) {
        std::size_t end = separatorsEnd;
        while (end < text.size() && IsDigit(text[end])) {
            ++end;
        }
        return end - at;
    }
    return firstEnd - at >= 2 ? firstEnd - at : 0;
}

inline std::size_t MatchLiteral(std::string_view text, std::size_t at, std::string_view literal) {
    return !literal.empty() && EqualsCaseless(text, at, literal) ? literal.size() : 0;
}

// Leftmost, non-overlapping matches from the start of the text, the walk ending once a match
// reaches the end of the text.
inline std::vector<std::string_view> CollectReference(std::string_view text, AnchoredMatch match,
                                                      std::string_view literal) {
    std::vector<std::string_view> found;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = match(text, at, literal);
        if (length == 0) {
            ++at;
            continue;
        }
        found.push_back(text.substr(at, length));
        at += length;
    }
    return found;
}

// The rule behind a search type's kind: a link of its scheme, a number, or the custom text.
inline std::vector<std::string_view> CollectReferenceForType(std::string_view text, int searchType,
                                                             std::string_view custom) {
    const velmora::SearchTypeRow& type = velmora::SearchTypeTable[searchType];
    switch (type.kind) {
        case velmora::SearchKind::Link:
            return CollectReference(text, MatchLink, type.text);
        case velmora::SearchKind::Number:
            return CollectReference(text, MatchNumber, {});
        case velmora::SearchKind::CustomText:
            break;
        case velmora::SearchKind::AnyLink:
        case velmora::SearchKind::EmailAddress:
        case velmora::SearchKind::CheckedNumber:
            return {};  // no reference rule: only the types before FirstRefinedSearchType have one
    }
    return CollectReference(text, MatchLiteral, custom);
}

inline std::string Printable(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            out += escaped;
        }
    }
    return out;
}

// Stops the fuzzer with both lists printed when they differ.
inline void RequireSameMatches(const MatchList& actual, const std::vector<std::string_view>& expected,
                               std::string_view what) {
    bool same = actual.Size() == expected.size();
    for (std::size_t i = 0; same && i < expected.size(); ++i) {
        same = actual[i] == expected[i];
    }
    if (same) {
        return;
    }
    std::fprintf(stderr, "%.*s: the matches differ from the reference\n", static_cast<int>(what.size()), what.data());
    for (std::size_t i = 0; i < actual.Size(); ++i) {
        std::fprintf(stderr, "  got      [%zu] %s\n", i, Printable(actual[i]).c_str());
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::fprintf(stderr, "  expected [%zu] %s\n", i, Printable(expected[i]).c_str());
    }
    std::abort();
}

}  // namespace velmora::fuzzing
