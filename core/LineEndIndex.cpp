#include "core/LineEndIndex.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace velmora {

namespace {

// The LF bytes of the 64 bytes at data (fewer when fewer are left) as bits.
uint64_t LineEndMask(const char* data, std::size_t size) {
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

}  // namespace

bool LineEndIndex::Usable() {
#if defined(__x86_64__)
    static const bool usable = __builtin_cpu_supports("popcnt");
    return usable;
#else
    return true;
#endif
}

VELMORA_WITH_POPCNT void LineEndIndex::Build(const char* data, std::size_t size) {
    m_size = size;
    const std::size_t words = (size + 63) / 64;
    m_masks.resize(words);
    m_before.resize(words);
    uint32_t count = 0;
    for (std::size_t word = 0; word < words; ++word) {
        const uint64_t mask = LineEndMask(data + 64 * word, size - 64 * word);
        m_masks[word] = mask;
        m_before[word] = count;
        count += static_cast<uint32_t>(__builtin_popcountll(mask));
    }
}

}  // namespace velmora
