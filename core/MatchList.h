// The texts matched in one file, in the order in which they stand there, duplicates included, each
// with its byte offset in the text searched. Kept in one block of bytes with an end and an offset
// per match, 4 bytes each, so that millions of short matches cost no heap allocation each and little
// beyond their texts; the blocks are large arrays, mapped with huge pages once large.
// The lists of the parts of one file searched at once are joined by taking their blocks over as
// further segments, without copying a match.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/LargeArray.h"
#include "core/PackedNumbers.h"

namespace velmora {

class MatchList {
    // Matches in one block of bytes; their ends count from the block's start, their offsets from the
    // start of the text searched.
    struct Segment {
        LargeArray<char> bytes;
        PackedNumbers ends;
        PackedNumbers offsets;

        std::size_t Size() const { return ends.Size(); }
        std::string_view operator[](std::size_t index) const {
            const std::size_t begin = index == 0 ? 0 : ends[index - 1];
            return std::string_view(bytes.Data() + begin, ends[index] - begin);
        }
    };

public:
    // offset: where text begins in the text searched, counted in bytes from 0.
    void Append(std::string_view text, uint64_t offset = 0) {
        Segment& last = m_more.empty() ? m_first : m_more.back();
        last.bytes.Append(text.data(), text.size());
        last.ends.Append(last.bytes.Size());
        last.offsets.Append(offset);
    }
    // Appends the matches of other after these, in their order, taking its blocks over.
    void Append(MatchList&& other) {
        for (std::size_t segment = 0; segment < other.SegmentCount(); ++segment) {
            Segment& taken = other.SegmentAt(segment);
            if (taken.Size() > 0) {
                m_more.push_back(std::move(taken));
            }
        }
        other.Clear();
    }
    void Clear() {
        m_first.bytes.Clear();
        m_first.ends.Clear();
        m_first.offsets.Clear();
        m_more.clear();
    }
    std::size_t Size() const {
        std::size_t size = m_first.Size();
        for (const Segment& segment : m_more) {
            size += segment.Size();
        }
        return size;
    }
    bool Empty() const { return Size() == 0; }
    std::string_view operator[](std::size_t index) const {
        const Segment& segment = SegmentOf(index);
        return segment[index];
    }
    // Where the match at index begins in the text searched.
    uint64_t Offset(std::size_t index) const {
        const Segment& segment = SegmentOf(index);
        return segment.offsets[index];
    }
    // The match at index with where it begins, its segment looked up once for both.
    struct Placed {
        std::string_view text;
        uint64_t offset = 0;
    };
    Placed PlacedAt(std::size_t index) const {
        const Segment& segment = SegmentOf(index);
        return {segment[index], segment.offsets[index]};
    }
    // Bytes of all matches together, without separators.
    std::size_t TotalBytes() const {
        std::size_t bytes = m_first.bytes.Size();
        for (const Segment& segment : m_more) {
            bytes += segment.bytes.Size();
        }
        return bytes;
    }
    // Memory the list holds for its matches: their texts, ends and offsets.
    std::size_t HeldBytes() const {
        std::size_t held = 0;
        for (std::size_t segment = 0; segment < SegmentCount(); ++segment) {
            const Segment& matches = SegmentAt(segment);
            held += matches.bytes.Size() + matches.ends.HeldBytes() + matches.offsets.HeldBytes();
        }
        return held;
    }
    // The memory the list takes, room not yet filled included: what it costs to keep it.
    std::size_t Footprint() const {
        std::size_t taken = m_more.capacity() * sizeof(Segment);
        for (std::size_t segment = 0; segment < SegmentCount(); ++segment) {
            const Segment& matches = SegmentAt(segment);
            taken += matches.bytes.Footprint() + matches.ends.Footprint() + matches.offsets.Footprint();
        }
        return taken;
    }

    // Calls visit(text) for every match in order: the quickest way through millions of them.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (std::size_t segment = 0; segment < SegmentCount(); ++segment) {
            const Segment& matches = SegmentAt(segment);
            const char* bytes = matches.bytes.Data();
            PackedNumbers::Reader ends(matches.ends, 0);
            std::size_t begin = 0;
            for (std::size_t index = 0; index < matches.Size(); ++index) {
                const auto end = static_cast<std::size_t>(ends.Next());
                visit(std::string_view(bytes + begin, end - begin));
                begin = end;
            }
        }
    }
    // Calls visit(text, offset) for every match in order.
    template <class Visit>
    void ForEachPlaced(Visit&& visit) const {
        ForEachPlacedIn(0, Size(), visit);
    }
    // Calls visit(text, offset) for the matches from index first up to last (not included), in order.
    template <class Visit>
    void ForEachPlacedIn(std::size_t first, std::size_t last, Visit&& visit) const {
        for (std::size_t segment = 0; segment < SegmentCount() && first < last; ++segment) {
            const Segment& matches = SegmentAt(segment);
            if (first >= matches.Size()) {
                first -= matches.Size();
                last -= matches.Size();
                continue;
            }
            const char* bytes = matches.bytes.Data();
            PackedNumbers::Reader ends(matches.ends, first);
            PackedNumbers::Reader offsets(matches.offsets, first);
            std::size_t begin = first == 0 ? 0 : static_cast<std::size_t>(matches.ends[first - 1]);
            const std::size_t stop = std::min(last, matches.Size());
            for (std::size_t index = first; index < stop; ++index) {
                const auto end = static_cast<std::size_t>(ends.Next());
                visit(std::string_view(bytes + begin, end - begin), offsets.Next());
                begin = end;
            }
            if (last <= matches.Size()) {
                return;
            }
            last -= matches.Size();
            first = 0;
        }
    }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        Iterator(const MatchList* list, std::size_t segment, std::size_t index)
            : m_list(list), m_segment(segment), m_index(index) {
            SkipEmptySegments();
        }
        std::string_view operator*() const { return m_list->SegmentAt(m_segment)[m_index]; }
        Iterator& operator++() {
            ++m_index;
            SkipEmptySegments();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const = default;

    private:
        void SkipEmptySegments() {
            while (m_segment < m_list->SegmentCount() && m_index == m_list->SegmentAt(m_segment).Size()) {
                ++m_segment;
                m_index = 0;
            }
        }

        const MatchList* m_list;
        std::size_t m_segment;
        std::size_t m_index;
    };
    Iterator begin() const { return {this, 0, 0}; }
    Iterator end() const { return {this, SegmentCount(), 0}; }

    // The same matches in the same order, however they are kept.
    bool operator==(const MatchList& other) const {
        return Size() == other.Size() && TotalBytes() == other.TotalBytes() &&
               std::equal(begin(), end(), other.begin(), other.end());
    }

private:
    std::size_t SegmentCount() const { return 1 + m_more.size(); }
    // The segment that holds the match at index, and index made the match's index within it.
    const Segment& SegmentOf(std::size_t& index) const {
        std::size_t segment = 0;
        while (index >= SegmentAt(segment).Size()) {
            index -= SegmentAt(segment++).Size();
        }
        return SegmentAt(segment);
    }
    const Segment& SegmentAt(std::size_t segment) const { return segment == 0 ? m_first : m_more[segment - 1]; }
    Segment& SegmentAt(std::size_t segment) { return segment == 0 ? m_first : m_more[segment - 1]; }

    Segment m_first;              // every list has one; most have no other
    std::vector<Segment> m_more;  // taken over from other lists; none is empty
};

}  // namespace velmora
