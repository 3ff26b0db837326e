#include "core/MatchPlaces.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace velmora {

// Counting line ends runs over every byte of a file whose matches are placed, so it takes 16 bytes
// at a time: compared with LF, each equal byte adds one to its lane, and the lanes are summed
// before any of them can overflow.
std::size_t CountLineEnds(const char* begin, const char* end) {
    std::size_t count = 0;
    const char* at = begin;
#ifdef __SSE2__
    const __m128i lineEnd = _mm_set1_epi8('\n');
    while (end - at >= 16) {
        __m128i lanes = _mm_setzero_si128();
        const char* const stop = at + std::min<std::ptrdiff_t>((end - at) / 16, 255) * 16;
        for (; at < stop; at += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, lineEnd));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; at < end; ++at) {
        count += *at == '\n' ? 1 : 0;
    }
    return count;
}

void LineWalker::CountTo(std::string_view block, uint64_t blockStart, uint64_t to) {
    if (to <= m_at) {
        return;
    }
    const char* from = block.data() + (m_at - blockStart);
    const char* end = block.data() + (to - blockStart);
    if (const auto* last = static_cast<const char*>(memrchr(from, '\n', static_cast<std::size_t>(end - from)))) {
        m_lineEnds += CountLineEnds(from, last + 1);
        m_lineStart = blockStart + static_cast<uint64_t>(last + 1 - block.data());
    }
    m_at = to;
}

LinePlace LineWalker::Place(std::string_view block, uint64_t blockStart, uint64_t offset) {
    // A block that begins before what was counted (the text searched again from a line start) is
    // counted from where the count stands.
    const uint64_t blockEnd = blockStart + block.size();
    if (m_at >= blockStart) {
        CountTo(block, blockStart, std::min(offset, blockEnd));
    }
    return {m_lineEnds + 1, offset >= m_lineStart ? offset - m_lineStart + 1 : 1};
}

void LineWalker::FinishBlock(std::string_view block, uint64_t blockStart) {
    if (m_at >= blockStart) {
        CountTo(block, blockStart, blockStart + block.size());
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

void MatchPlaces::Record(std::string_view block, uint64_t blockStart, const MatchList& list, std::size_t first) {
    RecordMatches(block, blockStart, list, first, list.Size());
    m_walker.FinishBlock(block, blockStart);
}

void MatchPlaces::RecordMatches(std::string_view block, uint64_t blockStart, const MatchList& list, std::size_t first,
                                std::size_t last) {
    for (std::size_t index = first; index < last; ++index) {
        const uint64_t offset = list.Offset(index);
        const LinePlace place = m_walker.Place(block, blockStart, offset);
        m_lines.Append(place.line);
        m_columns.Append(place.column);
        if (m_withContext) {
            const MatchContext context =
                ContextAround(block, blockStart, offset - (place.column - 1), offset, list[index].size());
            m_before.Append(context.before);
            m_after.Append(context.after);
        }
    }
}

void MatchPlaces::AppendPart(const MatchPlaces& part) {
    // Until its first line end, a part continues the last line of the text before it.
    const uint64_t carriedColumns = m_walker.At() - m_walker.LineStart();
    for (std::size_t index = 0; index < part.Size(); ++index) {
        const LinePlace place = part.Place(index);
        m_lines.Append(place.line + m_walker.LineEnds());
        m_columns.Append(place.line == 1 ? place.column + carriedColumns : place.column);
        if (m_withContext) {
            m_before.Append(part.Before(index));
            m_after.Append(part.After(index));
        }
    }
    m_walker.Continue(part.m_walker);
}

}  // namespace velmora
