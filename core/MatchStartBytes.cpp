// Works out which bytes a match can hold at its first place and at one later place, so that a scan
// can pass over text without running the pattern. MatchStartBytes reads what PCRE2 stored when it
// compiled the pattern; MatchLaterBytes takes such a set with an anchored pattern and finds its
// bytes by trial matches on short strings, each place building on the beginnings found for the
// place before. Neither keeps state between calls, and an empty result means that no set can be
// given.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "core/MatchStartBytes.h"

#include <pcre2.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

namespace {

uint32_t PatternInfo(const pcre2_code* code, uint32_t what) {
    uint32_t value = 0;
    pcre2_pattern_info(code, what, &value);
    return value;
}

// The library tells a first byte but not whether it ignores case there: the byte and every byte
// equal to it when case is ignored, by the tables given, are taken; one too many costs a failed try.
std::optional<std::array<bool, 256>> FirstByteAndOtherCase(uint8_t first, const uint8_t* tables) {
    std::array<bool, 256> members{};
    members[first] = true;
    char pattern[16];
    // Written as a hex escape so that a metacharacter stands for itself: "." becomes \x{2e}, six
    // characters and the terminator.
    std::snprintf(pattern, sizeof pattern, "\\x{%02x}", first);
    const std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
        pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
    if (!context) {
        return std::nullopt;
    }
    // Must come before pcre2_compile, which takes the case pairs from the context.
    pcre2_set_character_tables(context.get(), tables);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    const std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> caseless(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_CASELESS, &errorCode,
                      &errorOffset, context.get()),
        &pcre2_code_free);
    // A failed compile makes no match data either, so the one check below covers both failures.
    const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> matchData(
        caseless ? pcre2_match_data_create_from_pattern(caseless.get(), nullptr) : nullptr, &pcre2_match_data_free);
    if (!matchData) {
        return std::nullopt;
    }
    for (size_t byte = 0; byte < members.size(); ++byte) {
        const auto subject = static_cast<PCRE2_UCHAR>(byte);
        // The byte set above is kept without a try; for "h" the tries add "H".
        members[byte] =
            members[byte] || pcre2_match(caseless.get(), &subject, 1, 0, PCRE2_ANCHORED, matchData.get(), nullptr) >= 0;
    }
    return members;
}

}  // namespace

std::optional<MatchStart> MatchStartBytes(const pcre2_real_code_8* code, const uint8_t* tables) {
    // A match of no bytes begins with none, so no set could hold for such a pattern.
    if (code == nullptr || PatternInfo(code, PCRE2_INFO_MATCHEMPTY) != 0) {
        return std::nullopt;
    }
    if (PatternInfo(code, PCRE2_INFO_FIRSTCODETYPE) == 1) {
        const auto members =
            FirstByteAndOtherCase(static_cast<uint8_t>(PatternInfo(code, PCRE2_INFO_FIRSTCODEUNIT)), tables);
        if (!members) {
            return std::nullopt;
        }
        return MatchStart{ByteSet(*members), StartKind::FirstByte};
    }
    const uint8_t* bitmap = nullptr;
    if (pcre2_pattern_info(code, PCRE2_INFO_FIRSTBITMAP, &bitmap) != 0 || bitmap == nullptr) {
        return std::nullopt;
    }
    std::array<bool, 256> members{};
    for (size_t byte = 0; byte < members.size(); ++byte) {
        // One bit for each byte value, lowest bit first: "i" is 105, so it is bit 1 of bitmap[13].
        members[byte] = (bitmap[byte / 8] >> (byte % 8) & 1) != 0;
    }
    return MatchStart{ByteSet(members), StartKind::ByteTable};
}

namespace {

// The most beginnings tried at one place, and the farthest place looked at.
constexpr std::size_t kMostBeginnings = 64;
// The loop stops short of this, so place 7 is the last one tried, counting the first byte as place
// 0.
constexpr std::size_t kFarthestPlace = 8;

std::vector<uint8_t> Members(const ByteSet& set) {
    std::vector<uint8_t> members;
    for (int byte = 0; byte < 256; ++byte) {
        if (set.Contains(static_cast<unsigned char>(byte))) {
            members.push_back(static_cast<uint8_t>(byte));
        }
    }
    return members;
}

// The bytes that can follow any of beginnings in a match of anchored: those after which the match
// goes on or ends, the text's end taken as one that could go on.
std::array<bool, 256> BytesAfter(const pcre2_code* anchored, const std::vector<std::string>& beginnings,
                                 pcre2_match_data* matchData) {
    std::array<bool, 256> members{};
    for (const std::string& beginning : beginnings) {
        std::string subject = beginning + '\0';
        for (int byte = 0; byte < 256; ++byte) {
            // Only the last byte changes between tries, so one string serves all 256.
            subject.back() = static_cast<char>(byte);
            // With PCRE2_PARTIAL_HARD a try that reaches the end of the subject while it could go
            // on gives PCRE2_ERROR_PARTIAL: for "http", "ht" is partial and "hx" is no match.
            const int result = pcre2_match(anchored, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                                           PCRE2_PARTIAL_HARD | PCRE2_NO_JIT, matchData, nullptr);
            members[byte] = members[byte] || result >= 0 || result == PCRE2_ERROR_PARTIAL;
        }
    }
    return members;
}

}  // namespace

std::optional<LaterBytes> MatchLaterBytes(const pcre2_real_code_8* anchored, const ByteSet& first) {
    if (anchored == nullptr || first.Empty()) {
        return std::nullopt;
    }
    // A lower bound on the length of a match, so every match holds a byte at each place below it.
    // At 0 or 1 the loop does not run and the result is empty.
    const std::size_t shortest = PatternInfo(anchored, PCRE2_INFO_MINLENGTH);
    const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> matchData(
        pcre2_match_data_create_from_pattern(anchored, nullptr), &pcre2_match_data_free);
    if (!matchData) {
        return std::nullopt;
    }
    std::vector<std::string> beginnings;
    for (const uint8_t byte : Members(first)) {
        beginnings.emplace_back(1, static_cast<char>(byte));
    }
    std::optional<LaterBytes> best;
    for (std::size_t place = 1; place < std::min(shortest, kFarthestPlace); ++place) {
        const ByteSet after(BytesAfter(anchored, beginnings, matchData.get()));
        if (after.Empty()) {
            // Every match holds a byte here: the tries did not see what the text around allows.
            return std::nullopt;
        }
        // Strictly fewer, so of two places with equally many bytes the nearer one stays.
        if (!best || after.Count() < best->bytes.Count()) {
            best = LaterBytes{place, after};
        }
        const std::vector<uint8_t> members = Members(after);
        // Tested after the place has been weighed, so a set too large to build on can still be the
        // best. With two bytes at each place the beginnings double up to 64 at place 6, where 128
        // would follow and the loop ends.
        if (beginnings.size() * members.size() > kMostBeginnings) {
            break;
        }
        std::vector<std::string> longer;
        // Each beginning is joined with each byte, also in pairs that no match has. For "abx|cdy"
        // this makes "ad" and "cb" too; the tries at the next place find nothing after them, so
        // they add no bytes.
        for (const std::string& beginning : beginnings) {
            for (const uint8_t byte : members) {
                longer.push_back(beginning + static_cast<char>(byte));
            }
        }
        beginnings = std::move(longer);
    }
    return best;
}

}  // namespace velmora
