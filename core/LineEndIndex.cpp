/*
 * Builds the index in one pass over the block, one mask and one running count per 64 bytes.
 */
#include "core/LineEndIndex.h"

namespace velmora {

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
        // Stored before this word's own LFs are added: LFs at bytes 10 and 70 give the counts 0
        // and 1.
        m_before[word] = count;
        count += static_cast<uint32_t>(__builtin_popcountll(mask));
    }
}

}  // namespace velmora
