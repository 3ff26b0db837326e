// The bytes that can begin a match of a compiled pattern, as the pattern library worked them out
// when it compiled it: what the search looks for with vector code before it runs the pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/ByteSetScan.h"

struct pcre2_real_code_8;

namespace velmora {

// Where the set came from: one byte the library found every match to begin with (in either letter
// case where the pattern ignores case), or its table of several possible first bytes.
enum class StartKind { FirstByte, ByteTable };

struct MatchStart {
    ByteSet bytes;
    StartKind kind;
};

// The bytes that every non-empty match of code begins with, or nothing when the library knows no
// such set: the pattern can match an empty text, may begin at any byte, or only after a line end.
// tables are the character tables code was compiled with: the other letter case of a first byte is
// taken from them.
std::optional<MatchStart> MatchStartBytes(const pcre2_real_code_8* code, const uint8_t* tables);

// A byte a fixed distance into every match: with the first byte, two tests that rule out nearly every
// place where a word such as "http" begins without a link.
struct LaterBytes {
    std::size_t distance;
    ByteSet bytes;
};

// For anchored (a pattern compiled anchored) whose matches begin with a byte of first: the place
// within the shortest match, from the second byte on, where the fewest bytes can stand, with those
// bytes, found by trying each byte after each possible beginning; nothing when no place narrows the
// bytes or the tries would be too many.
std::optional<LaterBytes> MatchLaterBytes(const pcre2_real_code_8* anchored, const ByteSet& first);

}  // namespace velmora
