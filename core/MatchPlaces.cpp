#include "core/MatchPlaces.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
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

void MatchPlaces::RecordOffsets(std::string_view block, uint64_t blockStart, const std::vector<uint64_t>& offsets,
                                const IndexedLineEnds* indexed) {
    for (const uint64_t offset : offsets) {
        m_places.Append(m_walker.Place(block, blockStart, offset, indexed));
    }
    m_walker.FinishBlock(block, blockStart, indexed);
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
