#include "core/MatchPlaces.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace velmora {

#ifdef __SSE2__
namespace {

// Lanes of a vector loaded at end - 16 to keep when the bytes before at were looked at already:
// the last end - at of them, loaded from kLastLanes + (end - at).
alignas(16) constexpr char kLastLanes[32] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

__m128i LoadVector(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Counting line ends runs over every byte of a file whose matches are placed, mostly in short
// stretches between one match and the next, so it takes 16 bytes at a time: each LF adds one to its
// lane, and the lanes are summed before any of them can overflow. The bytes after the last whole
// vector are one more vector that overlaps it, with the lanes counted already masked off.
std::size_t CountLineEnds(const char* begin, const char* end) {
    const __m128i lineEnd = _mm_set1_epi8('\n');
    std::size_t count = 0;
    const auto sum = [&count](__m128i lanes) {
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    };
    const char* at = begin;
    while (end - at >= 16) {
        __m128i lanes = _mm_setzero_si128();
        const char* const stop = at + std::min<std::ptrdiff_t>((end - at) / 16, 255) * 16;
        for (; at < stop; at += 16) {
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(LoadVector(at), lineEnd));
        }
        sum(lanes);
    }
    if (at < end && at > begin) {
        const __m128i keep = LoadVector(kLastLanes + (end - at));
        sum(_mm_sub_epi8(_mm_setzero_si128(), _mm_and_si128(_mm_cmpeq_epi8(LoadVector(end - 16), lineEnd), keep)));
        at = end;
    }
    // A range shorter than a vector is counted byte by byte: no vector fits inside it.
    for (; at < end; ++at) {
        count += *at == '\n' ? 1 : 0;
    }
    return count;
}

// The last LF of [begin, end), looked for from the end back, 16 bytes at a time: a line is short
// next to the stretch between two matches, so this stops after a vector or two. The bytes before the
// last whole vector are one more vector that overlaps it, with the lanes looked at already masked off.
const char* FindLastLineEnd(const char* begin, const char* end) {
    const __m128i lineEnd = _mm_set1_epi8('\n');
    const char* at = end;
    for (; at - begin >= 16; at -= 16) {
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(LoadVector(at - 16), lineEnd)))) {
            return at - 16 + (31 - __builtin_clz(mask));
        }
    }
    if (at > begin) {
        const unsigned fresh = (1u << (at - begin)) - 1;
        if (const unsigned mask =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(LoadVector(begin), lineEnd))) & fresh) {
            return begin + (31 - __builtin_clz(mask));
        }
    }
    return nullptr;
}

}  // namespace
#endif

FoundLineEnds FindLineEnds(const char* begin, const char* end) {
#ifdef __SSE2__
    // The vector code reads whole vectors inside [begin, end) only.
    if (end - begin >= 16) {
        const char* last = FindLastLineEnd(begin, end);
        return {last == nullptr ? 0 : CountLineEnds(begin, last + 1), last};
    }
#endif
    FoundLineEnds found;
    for (const char* at = begin; at < end; ++at) {
        if (*at == '\n') {
            ++found.count;
            found.last = at;
        }
    }
    return found;
}

void LineWalker::ScanTo(std::string_view block, uint64_t blockStart, uint64_t to) {
    if (to <= m_at) {
        return;
    }
    const char* from = block.data() + (m_at - blockStart);
    const FoundLineEnds ends = FindLineEnds(from, block.data() + (to - blockStart));
    if (ends.last != nullptr) {
        m_lineEnds += ends.count;
        m_lineStart = blockStart + static_cast<uint64_t>(ends.last + 1 - block.data());
    }
    m_at = to;
}

VELMORA_WITH_POPCNT void LineWalker::LookUpTo(const IndexedLineEnds& indexed, uint64_t to) {
    const auto from = static_cast<std::size_t>(m_at - indexed.start);
    const auto end = static_cast<std::size_t>(to - indexed.start);
    const uint64_t count = indexed.index->CountBefore(end) - indexed.index->CountBefore(from);
    if (count > 0) {
        m_lineEnds += count;
        m_lineStart = indexed.start + indexed.index->LastIn(from, end) + 1;
    }
    m_at = to;
}

// The bytes the index holds are looked up, any others before or after them counted.
void LineWalker::CountTo(std::string_view block, uint64_t blockStart, uint64_t to, const IndexedLineEnds* indexed) {
    if (indexed != nullptr) {
        const uint64_t indexEnd = indexed->start + indexed->index->Size();
        ScanTo(block, blockStart, std::min(to, indexed->start));
        if (m_at >= indexed->start && m_at < std::min(to, indexEnd)) {
            LookUpTo(*indexed, std::min(to, indexEnd));
        }
    }
    ScanTo(block, blockStart, to);
}

LinePlace LineWalker::Place(std::string_view block, uint64_t blockStart, uint64_t offset,
                            const IndexedLineEnds* indexed) {
    // A block that begins before what was counted (the text searched again from a line start) is
    // counted from where the count stands.
    const uint64_t blockEnd = blockStart + block.size();
    if (m_at >= blockStart) {
        CountTo(block, blockStart, std::min(offset, blockEnd), indexed);
    }
    return {m_lineEnds + 1, offset >= m_lineStart ? offset - m_lineStart + 1 : 1};
}

namespace {

// The bits below bit (0 to 63).
uint64_t BitsBelow(std::size_t bit) {
    return (uint64_t{1} << bit) - 1;
}

// The place just after the highest LF of mask, a word of line-end bits that begins at wordStart.
uint64_t AfterLastLineEnd(uint64_t wordStart, uint64_t mask) {
    return wordStart + 64 - static_cast<uint64_t>(__builtin_clzll(mask));
}

struct Sse2LineEnds {
    static uint64_t Mask(const char* data, std::size_t size) { return LineEndMask(data, size); }
};

#if defined(__x86_64__)
#define VELMORA_PLACE_AVX2 __attribute__((target("avx2,popcnt")))
struct Avx2LineEnds {
    VELMORA_PLACE_AVX2 static uint64_t Mask(const char* data, std::size_t size) {
        if (size < 64) {
            return LineEndMask(data, size);
        }
        const __m256i lineEnd = _mm256_set1_epi8('\n');
        const auto half = [&](std::size_t at) VELMORA_PLACE_AVX2 {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
            return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, lineEnd)))};
        };
        return half(0) | half(32) << 32;
    }
};
#endif

// The walk of LineWalker::PlaceAll, for the vector width of LineEnds: a word's line ends are counted
// once as the walk passes it, and the word that holds a match is looked at again for the line ends
// below the match. A line spans a few words, so whether a word holds a line end is no pattern a
// branch could learn: the walk picks rather than branches, and keeps the last word that held one,
// working out where its line starts only where a match needs it.
template <class LineEnds>
[[gnu::always_inline]] inline void PlaceWordByWord(std::string_view block, uint64_t blockStart,
                                                   std::span<const uint64_t> offsets, PackedPlaces& places,
                                                   uint64_t& lineEnds, uint64_t& lineStart) {
    const char* const data = block.data();
    const std::size_t size = block.size();
    const std::size_t words = (size + 63) / 64;
    std::size_t word = 0;  // the words before it are counted
    uint64_t ends = lineEnds;
    std::size_t endWord = 0;  // the last counted word with a line end, where endMask is not 0
    uint64_t endMask = 0;
    const uint64_t startBefore = lineStart;
    std::size_t next = 0;
    for (;;) {
        const std::size_t stop = next < offsets.size() ? std::min((offsets[next] - blockStart) / 64, words) : words;
        for (; word < stop; ++word) {
            const uint64_t mask = LineEnds::Mask(data + 64 * word, size - 64 * word);
            ends += static_cast<uint64_t>(__builtin_popcountll(mask));
            endWord = mask != 0 ? word : endWord;
            endMask = mask != 0 ? mask : endMask;
        }
        const uint64_t start = endMask != 0 ? AfterLastLineEnd(blockStart + 64 * endWord, endMask) : startBefore;
        if (next == offsets.size()) {
            lineEnds = ends;
            lineStart = start;
            return;
        }
        const uint64_t offset = offsets[next++];
        const uint64_t below =
            word < words ? LineEnds::Mask(data + 64 * word, size - 64 * word) & BitsBelow((offset - blockStart) % 64)
                         : 0;
        places.Append({ends + static_cast<uint64_t>(__builtin_popcountll(below)) + 1,
                       offset - (below != 0 ? AfterLastLineEnd(blockStart + 64 * word, below) : start) + 1});
    }
}

VELMORA_WITH_POPCNT void PlaceSse2(std::string_view block, uint64_t blockStart, std::span<const uint64_t> offsets,
                                   PackedPlaces& places, uint64_t& lineEnds, uint64_t& lineStart) {
    PlaceWordByWord<Sse2LineEnds>(block, blockStart, offsets, places, lineEnds, lineStart);
}

#if defined(__x86_64__)
VELMORA_PLACE_AVX2 void PlaceAvx2(std::string_view block, uint64_t blockStart, std::span<const uint64_t> offsets,
                                  PackedPlaces& places, uint64_t& lineEnds, uint64_t& lineStart) {
    PlaceWordByWord<Avx2LineEnds>(block, blockStart, offsets, places, lineEnds, lineStart);
}
#endif

}  // namespace

void LineWalker::PlaceAll(std::string_view block, uint64_t blockStart, std::span<const uint64_t> offsets,
                          PackedPlaces& places) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const auto place = avx2 ? &PlaceAvx2 : &PlaceSse2;
#else
    const auto place = &PlaceSse2;
#endif
    place(block, blockStart, offsets, places, m_lineEnds, m_lineStart);
    m_at = blockStart + block.size();
}

void LineWalker::FinishBlock(std::string_view block, uint64_t blockStart, const IndexedLineEnds* indexed) {
    if (m_at >= blockStart) {
        CountTo(block, blockStart, blockStart + block.size(), indexed);
    }
}

void LineWalker::Continue(const LineWalker& next) {
    if (next.m_lineEnds > 0) {
        m_lineStart = next.m_lineStart;
    }
    m_lineEnds += next.m_lineEnds;
    m_at = next.m_at;
}

MatchContext ContextAround(std::string_view block, uint64_t blockStart, uint64_t lineStart, uint64_t offset,
                           uint64_t length) {
    const uint64_t blockEnd = blockStart + block.size();
    lineStart = std::max(lineStart, blockStart);
    offset = std::clamp(offset, blockStart, blockEnd);
    const uint64_t from = std::max(lineStart, offset >= MatchContextBytes ? offset - MatchContextBytes : 0);
    const uint64_t end = std::min(offset + length, blockEnd);
    const std::string_view rest = block.substr(end - blockStart, MatchContextBytes);
    return {block.substr(from - blockStart, offset - from), rest.substr(0, rest.find('\n'))};
}

void MatchPlaces::Record(std::string_view block, uint64_t blockStart, const MatchList& list, std::size_t first,
                         const IndexedLineEnds* indexed) {
    RecordMatches(block, blockStart, list, first, list.Size(), indexed);
    m_walker.FinishBlock(block, blockStart, indexed);
}

void MatchPlaces::RecordMatches(std::string_view block, uint64_t blockStart, const MatchList& list, std::size_t first,
                                std::size_t last, const IndexedLineEnds* indexed) {
    list.ForEachPlacedIn(first, last, [&](std::string_view text, uint64_t offset) {
        const LinePlace place = m_walker.Place(block, blockStart, offset, indexed);
        m_places.Append(place);
        if (m_withContext) {
            const MatchContext context =
                ContextAround(block, blockStart, offset - (place.column - 1), offset, text.size());
            m_before.Append(context.before);
            m_after.Append(context.after);
        }
    });
}

void MatchPlaces::RecordOffsets(std::string_view block, uint64_t blockStart, std::span<const uint64_t> offsets) {
    if (m_walker.At() == blockStart && LineEndIndex::Usable()) {
        m_walker.PlaceAll(block, blockStart, offsets, m_places);
        return;
    }
    for (const uint64_t offset : offsets) {
        m_places.Append(m_walker.Place(block, blockStart, offset));
    }
    m_walker.FinishBlock(block, blockStart);
}

void MatchPlaces::AppendPart(const MatchPlaces& part) {
    // Until its first line end, a part continues the last line of the text before it.
    const uint64_t carriedColumns = m_walker.At() - m_walker.LineStart();
    Reader places(part);
    for (std::size_t index = 0; index < part.Size(); ++index) {
        const LinePlace place = places.Next();
        m_places.Append(
            {place.line + m_walker.LineEnds(), place.line == 1 ? place.column + carriedColumns : place.column});
        if (m_withContext) {
            m_before.Append(part.Before(index));
            m_after.Append(part.After(index));
        }
    }
    m_walker.Continue(part.m_walker);
}

}  // namespace velmora
