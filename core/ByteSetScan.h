// Finding the next byte of a set in a run of bytes with the processor's vector instructions: the
// search hands the pattern library only the places where a match can begin.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

// A set of byte values, kept as the runs of consecutive values it holds: a vector compares a run
// with two instructions, so that a class such as \d or \w costs a few per 16 or 32 bytes.
class ByteSet {
public:
    ByteSet() = default;
    explicit ByteSet(const std::array<bool, 256>& members);

    bool Contains(unsigned char byte) const { return m_members[byte]; }
    bool Empty() const { return m_ranges.empty(); }
    std::size_t Count() const;

    // A run of values first to first + span.
    struct Range {
        uint8_t first;
        uint8_t span;
    };
    const std::vector<Range>& Ranges() const { return m_ranges; }
    const std::array<bool, 256>& Members() const { return m_members; }

private:
    std::array<bool, 256> m_members{};
    std::vector<Range> m_ranges;
};

// The vector width a scan uses: chosen once from what the processor has (SSE2 on every x86-64,
// AVX2 where it is there, the portable loop elsewhere), or fixed by a test.
enum class ScanWidth { Portable, Sse2, Avx2 };

// The widest kind this processor runs.
ScanWidth BestScanWidth();

// The offset of the first byte of data[0, size) that set holds, or size when none does. With width,
// that kind of code is used (a test runs each); it must be one the processor runs.
std::size_t FindByteOf(const ByteSet& set, const char* data, std::size_t size);
std::size_t FindByteOf(const ByteSet& set, const char* data, std::size_t size, ScanWidth width);

// A set with the code that finds it picked once, for a search that looks for it at every place a
// match may begin: as FindByteOf, without choosing the code at each call.
class ByteSetScanner {
public:
    using FindFn = std::size_t (*)(const ByteSet& set, const char* data, std::size_t size);

    using FindPairFn = std::size_t (*)(const ByteSet& set, const ByteSet& later, std::size_t distance, const char* data,
                                       std::size_t size);

    // Finds nothing.
    ByteSetScanner();
    explicit ByteSetScanner(ByteSet set, ScanWidth width = BestScanWidth());
    // Finds the first byte of data that set holds with a byte that later holds distance bytes after
    // it, inside data. Where either set is too wide for vector code, only set is looked for.
    ByteSetScanner(ByteSet set, ByteSet later, std::size_t distance, ScanWidth width = BestScanWidth());

    bool Empty() const { return m_set.Empty(); }
    // Whether a byte distance after is looked at too.
    bool Paired() const { return m_findPair != nullptr; }
    std::size_t Find(const char* data, std::size_t size) const {
        return m_findPair != nullptr ? m_findPair(m_set, m_later, m_distance, data, size) : m_find(m_set, data, size);
    }

private:
    ByteSet m_set;
    FindFn m_find;
    ByteSet m_later;
    std::size_t m_distance = 0;
    FindPairFn m_findPair = nullptr;
};

}  // namespace velmora
