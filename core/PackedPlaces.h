// The lines and columns of millions of matches in 4 bytes each: a match's line is most often the
// line of the match before it or a few lines on, and its column fits in 20 bits, so one word holds
// how many lines it moved on and its column. On a line of megabytes (a search index, minified code)
// a match is told by how far its column moved on from the match before it on the same line. The
// rare match that fits neither way is kept whole apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/LargeArray.h"

namespace velmora {

// Line: 1 + the number of LF bytes before a place. Column: 1 + the bytes between the last LF before
// it (or the start of the text) and the place.
struct LinePlace {
    uint64_t line = 1;
    uint64_t column = 1;
    bool operator==(const LinePlace&) const = default;
};

class PackedPlaces {
public:
    // Places are appended in text order: lines never go back. Inline, for the loops that place
    // millions of matches.
    void Append(LinePlace place) {
        if (m_words.Size() % kCheckpointEvery == 0) {
            m_checkpoints.push_back({{m_lastLine, m_lastColumn}, m_whole.Size()});
        }
        const uint32_t word = Encode(place.line, place.column);
        m_words.Append(word);
        if (word == kKeptWhole) {
            m_whole.Append(place);
        }
        m_lastLine = place.line;
        m_lastColumn = place.column;
    }
    std::size_t Size() const { return m_words.Size(); }
    // In time proportional to the distance from the last checkpoint (at most kCheckpointEvery).
    LinePlace operator[](std::size_t index) const;
    std::size_t HeldBytes() const;
    // The memory taken, room not yet filled included.
    std::size_t Footprint() const;

    // Reads the places in order from the one at first on, each in constant time once there.
    class Reader {
    public:
        explicit Reader(const PackedPlaces& places, std::size_t first = 0);
        LinePlace Next() { return m_last = m_places.Decode(m_places.m_words[m_index++], m_last, m_whole); }

    private:
        const PackedPlaces& m_places;
        std::size_t m_index = 0;
        LinePlace m_last;
        std::size_t m_whole = 0;  // the next of the places kept whole
    };

private:
    // A word with the top bit clear holds a line step and a column; with it set, the column's step on
    // the same line.
    static constexpr unsigned kColumnBits = 20;
    static constexpr uint32_t kColumnMask = (uint32_t{1} << kColumnBits) - 1;
    static constexpr uint32_t kSameLine = uint32_t{1} << 31;
    static constexpr uint32_t kMostLineStep = (kSameLine >> kColumnBits) - 1;
    static constexpr uint32_t kKeptWhole = ~uint32_t{0};  // the place is in m_whole
    static constexpr uint64_t kMostColumnStep = kKeptWhole - kSameLine - 1;
    static constexpr std::size_t kCheckpointEvery = 1024;

    // Where reading from a checkpoint begins: the place before it and the next place kept whole.
    struct Checkpoint {
        LinePlace last;
        std::size_t whole;
    };

    // As two numbers rather than a LinePlace: copied whole, a place passes through the stack, where
    // reading it back as one 16-byte value stalls on the two 8-byte writes.
    uint32_t Encode(uint64_t line, uint64_t column) const {
        if (line >= m_lastLine && line - m_lastLine <= kMostLineStep && column <= kColumnMask) {
            return static_cast<uint32_t>((line - m_lastLine) << kColumnBits | column);
        }
        if (line == m_lastLine && column >= m_lastColumn && column - m_lastColumn <= kMostColumnStep) {
            return static_cast<uint32_t>(kSameLine | (column - m_lastColumn));
        }
        return kKeptWhole;
    }

    // The place of word, read after the place last; moves whole on.
    LinePlace Decode(uint32_t word, LinePlace last, std::size_t& whole) const {
        if (word == kKeptWhole) {
            return m_whole[whole++];
        }
        if ((word & kSameLine) != 0) {
            return {last.line, last.column + (word & ~kSameLine)};
        }
        return {last.line + (word >> kColumnBits), word & kColumnMask};
    }

    LargeArray<uint32_t> m_words;
    LargeArray<LinePlace> m_whole;
    std::vector<Checkpoint> m_checkpoints;  // one per kCheckpointEvery places, from the first
    uint64_t m_lastLine = 1;                // the place appended last
    uint64_t m_lastColumn = 1;
};

}  // namespace velmora
