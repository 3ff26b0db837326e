// Where the matches of a file stand in lines: the line and column of each match, and the text
// around it on its line, worked out in one walk over the text as it passes by, block by block,
// without going back over it for any match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/LineEndIndex.h"
#include "core/MatchList.h"
#include "core/PackedPlaces.h"

namespace velmora {

// How far the context of a match reaches on each side, within its line.
inline constexpr std::size_t MatchContextBytes = 80;

// The bytes before and after a match on its line, up to MatchContextBytes each.
struct MatchContext {
    std::string_view before;
    std::string_view after;
};

// The context of the match of length bytes at offset, whose line begins at lineStart, in block (the
// bytes of the text from blockStart on): cut where the line or the block ends.
MatchContext ContextAround(std::string_view block, uint64_t blockStart, uint64_t lineStart, uint64_t offset,
                           uint64_t length);

// The LF bytes in [begin, end): how many, and the last of them (none when there is none).
struct FoundLineEnds {
    std::size_t count = 0;
    const char* last = nullptr;
};
FoundLineEnds FindLineEnds(const char* begin, const char* end);

// Line ends marked before the walk came there: index holds those of the text from start on.
struct IndexedLineEnds {
    const LineEndIndex* index = nullptr;
    uint64_t start = 0;
};

// Walks a text from front to back, block by block, counting each line end once, and tells the line
// and column of offsets given in ascending order.
class LineWalker {
public:
    // A walk from start on, where start counts as the beginning of a line: the text itself from 0, or
    // a part of it whose lines and columns are set right when the parts are joined.
    explicit LineWalker(uint64_t start = 0) : m_at(start), m_lineStart(start) {}

    // The place of offset, which lies in block (the bytes of the text from blockStart on) and not
    // before the offset placed last; an earlier offset gets the line of the last one. Where indexed
    // is given, the line ends it holds are looked up rather than counted.
    LinePlace Place(std::string_view block, uint64_t blockStart, uint64_t offset,
                    const IndexedLineEnds* indexed = nullptr);
    // Places offsets (ascending, all in block) and counts block to its end, in one pass over the
    // block's line ends: only where the walk stands at blockStart and LineEndIndex::Usable().
    void PlaceAll(std::string_view block, uint64_t blockStart, std::span<const uint64_t> offsets, PackedPlaces& places);
    // Counts block to its end: the next block begins there.
    void FinishBlock(std::string_view block, uint64_t blockStart, const IndexedLineEnds* indexed = nullptr);

    // Takes over the count of next, a walk of the text that begins where this one stands.
    void Continue(const LineWalker& next);

    uint64_t LineEnds() const { return m_lineEnds; }
    uint64_t LineStart() const { return m_lineStart; }
    uint64_t At() const { return m_at; }

private:
    void CountTo(std::string_view block, uint64_t blockStart, uint64_t to, const IndexedLineEnds* indexed);
    void ScanTo(std::string_view block, uint64_t blockStart, uint64_t to);
    void LookUpTo(const IndexedLineEnds& indexed, uint64_t to);

    uint64_t m_at;            // how far the text has been counted
    uint64_t m_lineEnds = 0;  // LF bytes before m_at
    uint64_t m_lineStart;     // the offset just after the last LF before m_at
};

// The line and column of every match of one text, in match order, and with context the bytes
// before and after each match on its line (up to MatchContextBytes each). Filled while the text is
// searched: after each block's matches are collected, Record is given the block.
// Kept on cache lines of its own: the reading thread fills it while the searching thread appends to
// the match list declared beside it, and sharing a line with the list's sizes made each thread's
// writes wait on the other's (a quarter of the placing's samples were one load of a size).
class alignas(64) MatchPlaces {
public:
    explicit MatchPlaces(bool withContext = false, uint64_t start = 0) : m_withContext(withContext), m_walker(start) {}

    bool WithContext() const { return m_withContext; }
    std::size_t Size() const { return m_places.Size(); }
    // Read in order with Reader: this one decodes from a checkpoint.
    LinePlace Place(std::size_t index) const { return m_places[index]; }
    // Reads the places in order from the one at first on, each in constant time once there.
    class Reader {
    public:
        explicit Reader(const MatchPlaces& places, std::size_t first = 0) : m_places(places.m_places, first) {}
        LinePlace Next() { return m_places.Next(); }

    private:
        PackedPlaces::Reader m_places;
    };

    // Empty without context.
    std::string_view Before(std::size_t index) const { return m_withContext ? m_before[index] : std::string_view{}; }
    std::string_view After(std::size_t index) const { return m_withContext ? m_after[index] : std::string_view{}; }

    // Records the matches of list from index first on, which all begin in block (the bytes of the text
    // from blockStart on), and counts the block to its end; with indexed, as LineWalker::Place.
    void Record(std::string_view block, uint64_t blockStart, const MatchList& list, std::size_t first,
                const IndexedLineEnds* indexed = nullptr);
    // Records the matches of list from first up to last (not included), which all begin in block, and
    // counts no further than the last of them: the matches after them may follow in the same block.
    void RecordMatches(std::string_view block, uint64_t blockStart, const MatchList& list, std::size_t first,
                       std::size_t last, const IndexedLineEnds* indexed = nullptr);

    // Records matches that begin at offsets (ascending), all in block, and counts the block to its
    // end, as Record does; without context only. Needs no match list, so that another thread may
    // do it while the search appends to the list, and no index: the walk looks at the block's bytes.
    void RecordOffsets(std::string_view block, uint64_t blockStart, std::span<const uint64_t> offsets);

    // Appends the places of the part of the text that follows the text recorded here, recorded by
    // places that began where that part begins: its lines and first-line columns are made to count
    // from the start of the whole text.
    void AppendPart(const MatchPlaces& part);

    // The memory the places and contexts take, room not yet filled included.
    std::size_t Footprint() const { return m_places.Footprint() + m_before.Footprint() + m_after.Footprint(); }

private:
    bool m_withContext;
    LineWalker m_walker;
    PackedPlaces m_places;
    MatchList m_before;  // with context only
    MatchList m_after;
};

}  // namespace velmora
