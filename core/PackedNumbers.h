// A growing sequence of 64-bit numbers kept in 4 bytes each: the places of millions of matches in a
// file (their offsets, the ends of their texts, their lines) cost as little as 32-bit numbers, yet a
// file of many gigabytes needs no other kind of list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/LargeArray.h"

namespace velmora {

// The low 32 bits of every number, and the high bits once per run of numbers that share them. Numbers
// that grow with a text change their high bits once per 4 GiB of it, so the table of runs stays tiny;
// numbers in any other order are still kept exactly, at the cost of a longer table.
class PackedNumbers {
    struct Run {
        std::size_t first;  // the index where the run begins
        uint32_t high;
    };

public:
    void Append(uint64_t value) {
        const auto high = static_cast<uint32_t>(value >> 32);
        if (high != m_lastHigh) {
            m_runs.push_back({m_low.Size(), high});
            m_lastHigh = high;
        }
        m_low.Append(static_cast<uint32_t>(value));
    }
    void Clear() {
        m_low.Clear();
        m_runs.clear();
        m_lastHigh = 0;
    }
    std::size_t Size() const { return m_low.Size(); }
    // Memory held for the numbers themselves.
    std::size_t HeldBytes() const { return m_low.Size() * sizeof(uint32_t) + m_runs.size() * sizeof(Run); }
    // The memory taken, room for numbers not yet appended included.
    std::size_t Footprint() const { return m_low.Footprint() + m_runs.capacity() * sizeof(Run); }

    uint64_t operator[](std::size_t index) const { return uint64_t{HighAt(index)} << 32 | m_low[index]; }

    // Reads the numbers in order from first on, each in constant time.
    class Reader {
    public:
        Reader(const PackedNumbers& numbers, std::size_t first) : m_numbers(numbers), m_index(first) {
            m_nextRun = static_cast<std::size_t>(
                std::upper_bound(numbers.m_runs.begin(), numbers.m_runs.end(), first,
                                 [](std::size_t index, const Run& run) { return index < run.first; }) -
                numbers.m_runs.begin());
            m_high = m_nextRun == 0 ? 0 : numbers.m_runs[m_nextRun - 1].high;
        }
        uint64_t Next() {
            if (m_nextRun < m_numbers.m_runs.size() && m_numbers.m_runs[m_nextRun].first == m_index) {
                m_high = m_numbers.m_runs[m_nextRun++].high;
            }
            return uint64_t{m_high} << 32 | m_numbers.m_low[m_index++];
        }

    private:
        const PackedNumbers& m_numbers;
        std::size_t m_index;
        std::size_t m_nextRun;
        uint32_t m_high;
    };

private:
    uint32_t HighAt(std::size_t index) const {
        if (m_runs.empty()) {
            return 0;
        }
        const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                                            [](std::size_t at, const Run& run) { return at < run.first; });
        return after == m_runs.begin() ? 0 : std::prev(after)->high;
    }

    LargeArray<uint32_t> m_low;
    std::vector<Run> m_runs;  // where the high bits change, in index order; none while they are 0
    uint32_t m_lastHigh = 0;
};

}  // namespace velmora
