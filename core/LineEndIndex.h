// The line ends of a block of text, found once as the block is read, so that the line of each of
// millions of matches in it costs two look-ups rather than a walk over the bytes before it: a word
// per 64 bytes marks which of them are LF, and beside it how many LFs came before that word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Code that counts bits of an index is compiled for the instruction that does it; it runs only where
// LineEndIndex::Usable() says the processor has it.
#if defined(__x86_64__)
#define VELMORA_WITH_POPCNT __attribute__((target("popcnt")))
#else
#define VELMORA_WITH_POPCNT
#endif

namespace velmora {

// The LF bytes of the 64 bytes at data (fewer when fewer are left) as bits: bit i for byte i.
inline uint64_t LineEndMask(const char* data, std::size_t size) {
#ifdef __SSE2__
    if (size >= 64) {
        const __m128i lineEnd = _mm_set1_epi8('\n');
        uint64_t mask = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
            mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineEnd)))} << (16 * part);
        }
        return mask;
    }
#endif
    uint64_t mask = 0;
    for (std::size_t i = 0; i < size && i < 64; ++i) {
        mask |= uint64_t{data[i] == '\n'} << i;
    }
    return mask;
}

class LineEndIndex {
public:
    // Whether this processor counts the bits of a word in one instruction; without it the walk over
    // the bytes is as quick, and no index is built.
    static bool Usable();

    // Marks the line ends of data[0, size), replacing what was marked before. Only where Usable().
    void Build(const char* data, std::size_t size);

    std::size_t Size() const { return m_size; }
    // The number of LF bytes in [0, at), for at up to Size(). Inline, for callers compiled
    // VELMORA_WITH_POPCNT.
    uint64_t CountBefore(std::size_t at) const {
        const std::size_t word = at / 64;
        if (word == m_masks.size()) {
            return word == 0 ? 0 : m_before[word - 1] + static_cast<uint64_t>(__builtin_popcountll(m_masks[word - 1]));
        }
        return m_before[word] + static_cast<uint64_t>(__builtin_popcountll(m_masks[word] & BitsBelow(at % 64)));
    }
    // The place of the last LF in [from, to); to itself when there is none.
    std::size_t LastIn(std::size_t from, std::size_t to) const {
        if (from >= to) {
            return to;
        }
        std::size_t word = (to - 1) / 64;
        uint64_t mask = m_masks[word] & BitsBelow(static_cast<unsigned>((to - 1) % 64) + 1);
        for (;;) {
            const uint64_t inRange = word == from / 64 ? mask & ~BitsBelow(from % 64) : mask;
            if (inRange != 0) {
                return 64 * word + (63 - static_cast<std::size_t>(__builtin_clzll(inRange)));
            }
            if (word == from / 64) {
                return to;
            }
            mask = m_masks[--word];
        }
    }

private:
    // The bits below bit (0 to 64).
    static uint64_t BitsBelow(unsigned bit) { return bit == 0 ? 0 : ~uint64_t{0} >> (64 - bit); }

    std::size_t m_size = 0;
    std::vector<uint64_t> m_masks;   // bit i of word w: byte 64 w + i is LF
    std::vector<uint32_t> m_before;  // LFs in the words before word w (a block stays below 4 GiB)
};

}  // namespace velmora
