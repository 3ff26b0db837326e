// The lines and columns of millions of matches in 4 bytes each: a match's line is most often the
// line of the match before it or a few lines on, and its column fits in 20 bits, so one word holds
// how many lines it moved on and its column. The rare match that does not fit is kept whole apart.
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
    // Places are appended in text order: lines never go back.
    void Append(LinePlace place);
    std::size_t Size() const { return m_words.Size(); }
    // In time proportional to the distance from the last checkpoint (at most kCheckpointEvery).
    LinePlace operator[](std::size_t index) const;
    std::size_t HeldBytes() const;

    // Reads the places in order from the first on, each in constant time.
    class Reader {
    public:
        explicit Reader(const PackedPlaces& places) : m_places(places) {}
        LinePlace Next() { return m_places.Decode(m_places.m_words[m_index++], m_line, m_whole); }

    private:
        const PackedPlaces& m_places;
        std::size_t m_index = 0;
        uint64_t m_line = 1;
        std::size_t m_whole = 0;  // the next of the places kept whole
    };

private:
    static constexpr unsigned kColumnBits = 20;
    static constexpr uint32_t kColumnMask = (uint32_t{1} << kColumnBits) - 1;
    static constexpr uint32_t kMostLineStep = (uint32_t{1} << (32 - kColumnBits)) - 2;
    static constexpr uint32_t kKeptWhole = ~uint32_t{0};  // the place is in m_whole
    static constexpr std::size_t kCheckpointEvery = 1024;

    // Where reading from a checkpoint begins: the line before it and the next place kept whole.
    struct Checkpoint {
        uint64_t line;
        std::size_t whole;
    };

    // The place of word, read after the place of line; moves line and whole on.
    LinePlace Decode(uint32_t word, uint64_t& line, std::size_t& whole) const {
        if (word == kKeptWhole) {
            const LinePlace place = m_whole[whole++];
            line = place.line;
            return place;
        }
        line += word >> kColumnBits;
        return {line, word & kColumnMask};
    }

    LargeArray<uint32_t> m_words;
    std::vector<LinePlace> m_whole;
    std::vector<Checkpoint> m_checkpoints;  // one per kCheckpointEvery places, from the first
    uint64_t m_lastLine = 1;
};

}  // namespace velmora
