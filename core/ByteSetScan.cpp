/*
 * Finds the first byte of a buffer that belongs to a set, or the first such byte that has a byte
 * of a second set a fixed distance after it. A set is kept both as a table of 256 flags, for
 * looking up single bytes, and as runs of neighbouring values, for comparing whole vectors. The
 * finder is chosen from the number of runs and the vector width, when a scanner is built or on
 * each call of FindByteOf. The finders return the index of the first match, or size when there is
 * none.
 */
#include "core/ByteSetScan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#define VELMORA_X86_64 1
#endif

namespace velmora {

// Walks the 256 flags once and turns each unbroken stretch of set values into one run, so the runs
// come out ascending, with a gap of at least one value between them. The letters A to Z give one
// run {65, 25}; 'A' with 'a' gives two, {65, 0} and {97, 0}.
ByteSet::ByteSet(const std::array<bool, 256>& members) : m_members(members) {
    // An int, since a uint8_t would wrap from 255 to 0 and never reach the end.
    for (int value = 0; value < 256;) {
        if (!members[value]) {
            ++value;
            continue;
        }
        int last = value;
        // The bound is tested before the look-up, so a run that includes 255 stops there without
        // reading members[256].
        while (last + 1 < 256 && members[last + 1]) {
            ++last;
        }
        // span is the distance to the last value, not the length: a set of all 256 values gives
        // {0, 255}, while its length would not fit in a byte.
        m_ranges.push_back({static_cast<uint8_t>(value), static_cast<uint8_t>(last - value)});
        value = last + 1;
    }
}

std::size_t ByteSet::Count() const {
    return static_cast<std::size_t>(std::count(m_members.begin(), m_members.end(), true));
}

namespace {

// More runs than this cost more in compares than a look-up per byte.
constexpr std::size_t kMostVectorRanges = 8;

// A look-up per byte, which works for any number of runs. The vector run scans also fall back on
// it for buffers shorter than one vector, which they could not load without reading past the end.
std::size_t FindPortable(const ByteSet& set, const char* data, std::size_t size) {
    const std::array<bool, 256>& members = set.Members();
    for (std::size_t i = 0; i < size; ++i) {
        // char may be signed: without the cast, byte 0xE9 would then be -23 and index before the
        // table.
        if (members[static_cast<unsigned char>(data[i])]) {
            return i;
        }
    }
    return size;
}

// Places at or after size - distance cannot hold both bytes within data.
std::size_t FindPairPortable(const ByteSet& set, const ByteSet& later, std::size_t distance, const char* data,
                             std::size_t size) {
    // With size 10 and distance 3 the last place tried is 6, whose partner is data[9]; with size 3
    // no place has a partner.
    if (size <= distance) {
        return size;
    }
    for (std::size_t i = 0; i + distance < size; ++i) {
        if (set.Contains(static_cast<unsigned char>(data[i])) &&
            later.Contains(static_cast<unsigned char>(data[i + distance]))) {
            return i;
        }
    }
    return size;
}

#ifdef VELMORA_X86_64

// A byte is in a run when (byte - first), wrapping, is at most span unsigned, that is when the
// smaller of it and span is itself. The run count is a template argument, so that the compares of
// every run stay in registers. The whole vectors are looked at first; then the last vector's worth
// of bytes again, overlapping bytes that held no match, so that the end needs no loop per byte.
// Written once for both kinds of vector: a function compiled for AVX2 must have its whole body so.
#define VELMORA_DEFINE_RUN_SCAN(Name, Attributes, Vector, kBytes, Splat, Load, Sub, Min, Equal, Or, Mask) \
    template <std::size_t Runs>                                                                           \
    Attributes std::size_t Name(const ByteSet& set, const char* data, std::size_t size) {                 \
        if (size < (kBytes)) {                                                                            \
            return FindPortable(set, data, size);                                                         \
        }                                                                                                 \
        Vector first[Runs];                                                                               \
        Vector span[Runs];                                                                                \
        for (std::size_t run = 0; run < Runs; ++run) {                                                    \
            first[run] = Splat(static_cast<char>(set.Ranges()[run].first));                               \
            span[run] = Splat(static_cast<char>(set.Ranges()[run].span));                                 \
        }                                                                                                 \
        const auto matchMask = [&](const char* at) Attributes {                                           \
            const Vector bytes = Load(reinterpret_cast<const Vector*>(at));                               \
            Vector hit = Splat(0);                                                                        \
            for (std::size_t run = 0; run < Runs; ++run) {                                                \
                const Vector offset = Sub(bytes, first[run]);                                             \
                hit = Or(hit, Equal(Min(offset, span[run]), offset));                                     \
            }                                                                                             \
            return static_cast<uint32_t>(Mask(hit));                                                      \
        };                                                                                                \
        std::size_t i = 0;                                                                                \
        for (; i + 2 * (kBytes) <= size; i += 2 * (kBytes)) {                                             \
            const uint32_t low = matchMask(data + i);                                                     \
            const uint32_t high = matchMask(data + i + (kBytes));                                         \
            if ((low | high) != 0) {                                                                      \
                return low != 0 ? i + static_cast<std::size_t>(__builtin_ctz(low))                        \
                                : i + (kBytes) + static_cast<std::size_t>(__builtin_ctz(high));           \
            }                                                                                             \
        }                                                                                                 \
        for (; i < size; i += (kBytes)) {                                                                 \
            const std::size_t at = std::min(i, size - (kBytes));                                          \
            if (const uint32_t mask = matchMask(data + at); mask != 0) {                                  \
                return at + static_cast<std::size_t>(__builtin_ctz(mask));                                \
            }                                                                                             \
        }                                                                                                 \
        return size;                                                                                      \
    }

// The pair scan takes sets of at most this many runs (a letter in both cases, a punctuation mark).
constexpr std::size_t kMostPairRanges = 2;

// As the run scan, for a byte of one set with a byte of another distance bytes after it: the two
// vectors, distance apart, are tested and their masks joined. The last vector overlaps the one
// before it, so that no place is looked at beyond size - distance.
#define VELMORA_DEFINE_PAIR_SCAN(Name, Attributes, Vector, kBytes, Splat, Load, Sub, Min, Equal, Or, And, Mask)   \
    Attributes std::size_t Name(const ByteSet& set, const ByteSet& later, std::size_t distance, const char* data, \
                                std::size_t size) {                                                               \
        if (size <= distance || size - distance < (kBytes)) {                                                     \
            return FindPairPortable(set, later, distance, data, size);                                            \
        }                                                                                                         \
        struct Runs {                                                                                             \
            Vector first[kMostPairRanges];                                                                        \
            Vector span[kMostPairRanges];                                                                         \
            std::size_t count;                                                                                    \
        };                                                                                                        \
        const auto runsOf = [](const ByteSet& of) Attributes {                                                    \
            Runs runs{};                                                                                          \
            runs.count = of.Ranges().size();                                                                      \
            for (std::size_t run = 0; run < runs.count; ++run) {                                                  \
                runs.first[run] = Splat(static_cast<char>(of.Ranges()[run].first));                               \
                runs.span[run] = Splat(static_cast<char>(of.Ranges()[run].span));                                 \
            }                                                                                                     \
            return runs;                                                                                          \
        };                                                                                                        \
        const Runs first = runsOf(set);                                                                           \
        const Runs second = runsOf(later);                                                                        \
        const auto hits = [](const Runs& runs, const char* at) Attributes {                                       \
            const Vector bytes = Load(reinterpret_cast<const Vector*>(at));                                       \
            Vector hit = Splat(0);                                                                                \
            for (std::size_t run = 0; run < runs.count; ++run) {                                                  \
                const Vector offset = Sub(bytes, runs.first[run]);                                                \
                hit = Or(hit, Equal(Min(offset, runs.span[run]), offset));                                        \
            }                                                                                                     \
            return hit;                                                                                           \
        };                                                                                                        \
        const std::size_t end = size - distance;                                                                  \
        for (std::size_t i = 0; i < end; i += (kBytes)) {                                                         \
            const std::size_t at = std::min(i, end - (kBytes));                                                   \
            const auto mask =                                                                                     \
                static_cast<uint32_t>(Mask(And(hits(first, data + at), hits(second, data + at + distance))));     \
            if (mask != 0) {                                                                                      \
                return at + static_cast<std::size_t>(__builtin_ctz(mask));                                        \
            }                                                                                                     \
        }                                                                                                         \
        return size;                                                                                              \
    }

// Lets the compiler use AVX2 in the marked functions alone, without raising what the rest of the
// file needs.
#define VELMORA_AVX2 __attribute__((target("avx2")))

// SSE2 is part of every x86-64 processor, so its versions need no attribute. With 16-byte vectors,
// size 40 and distance 3, end is 37 and the vectors start at 0, 16 and 21: the last is pulled back
// from 32, so that its partner vector ends exactly at byte 39.
VELMORA_DEFINE_PAIR_SCAN(FindSse2Pair, , __m128i, 16, _mm_set1_epi8, _mm_loadu_si128, _mm_sub_epi8, _mm_min_epu8,
                         _mm_cmpeq_epi8, _mm_or_si128, _mm_and_si128, _mm_movemask_epi8)
VELMORA_DEFINE_PAIR_SCAN(FindAvx2Pair, VELMORA_AVX2, __m256i, 32, _mm256_set1_epi8, _mm256_loadu_si256, _mm256_sub_epi8,
                         _mm256_min_epu8, _mm256_cmpeq_epi8, _mm256_or_si256, _mm256_and_si256, _mm256_movemask_epi8)

VELMORA_DEFINE_RUN_SCAN(FindSse2Runs, , __m128i, 16, _mm_set1_epi8, _mm_loadu_si128, _mm_sub_epi8, _mm_min_epu8,
                        _mm_cmpeq_epi8, _mm_or_si128, _mm_movemask_epi8)
VELMORA_DEFINE_RUN_SCAN(FindAvx2Runs, VELMORA_AVX2, __m256i, 32, _mm256_set1_epi8, _mm256_loadu_si256, _mm256_sub_epi8,
                        _mm256_min_epu8, _mm256_cmpeq_epi8, _mm256_or_si256, _mm256_movemask_epi8)

// The instance for the set's number of runs.
template <std::size_t... Runs>
ByteSetScanner::FindFn Sse2For(const ByteSet& set, std::index_sequence<Runs...>) {
    // Runs counts from 0 to 7, and entry n scans for n + 1 runs: a set of three runs takes
    // kByRuns[2], which is FindSse2Runs<3>.
    static constexpr ByteSetScanner::FindFn kByRuns[] = {&FindSse2Runs<Runs + 1>...};
    // The set must have from one to eight runs: with none the index would wrap round, with more it
    // would pass the end of the table. FinderFor checks both before it calls.
    return kByRuns[set.Ranges().size() - 1];
}

template <std::size_t... Runs>
ByteSetScanner::FindFn Avx2For(const ByteSet& set, std::index_sequence<Runs...>) {
    static constexpr ByteSetScanner::FindFn kByRuns[] = {&FindAvx2Runs<Runs + 1>...};
    return kByRuns[set.Ranges().size() - 1];
}

#endif

}  // namespace

ScanWidth BestScanWidth() {
#ifdef VELMORA_X86_64
    // The processor is asked once, at the first call, and later calls read the stored answer.
    // Without AVX2 it is Sse2, never Portable.
    static const ScanWidth best = __builtin_cpu_supports("avx2") ? ScanWidth::Avx2 : ScanWidth::Sse2;
    return best;
#else
    return ScanWidth::Portable;
#endif
}

namespace {

// Stands in for a scan when the set is empty, so that m_find can be called without a null test and
// reports no match without reading data.
std::size_t FindNone(const ByteSet&, const char*, std::size_t size) {
    return size;
}

// The code that finds set with vectors of width, where the processor runs them.
ByteSetScanner::FindFn FinderFor(const ByteSet& set, ScanWidth width) {
    // Must come before the choice by runs: an empty set has no runs, and size() - 1 in Sse2For or
    // Avx2For would wrap to a huge index.
    if (set.Empty()) {
        return &FindNone;
    }
#ifdef VELMORA_X86_64
    // Each run adds a subtraction, a minimum, a compare and an or to every vector. For the run
    // {65, 25}, byte 77 gives offset 12, and min(12, 25) is 12, a match; byte 91 gives 26, whose
    // minimum is 25, no match; byte 64 wraps to 255 and fails the same way.
    if (set.Ranges().size() <= kMostVectorRanges) {
        // The processor is not asked here: Avx2 must be passed only where it has AVX2, as
        // BestScanWidth finds out, since the instructions do not exist elsewhere.
        if (width == ScanWidth::Avx2) {
            return Avx2For(set, std::make_index_sequence<kMostVectorRanges>{});
        }
        if (width == ScanWidth::Sse2) {
            return Sse2For(set, std::make_index_sequence<kMostVectorRanges>{});
        }
    }
#endif
    (void)width;
    return &FindPortable;
}

// The code that finds a byte of set with a byte of later after it, or nothing where a set is empty
// or too wide for the vector code.
ByteSetScanner::FindPairFn PairFinderFor(const ByteSet& set, const ByteSet& later, ScanWidth width) {
    // A null result means there is no pair scan for these sets, so the pointer must be tested
    // before a call, unlike the one from FinderFor.
    if (set.Empty() || later.Empty()) {
        return nullptr;
    }
    // Comes before the limit on runs, which does not apply to the table look-up: sets of three
    // runs get a pair scan with Portable but none with Sse2 or Avx2.
    if (width == ScanWidth::Portable) {
        return &FindPairPortable;
    }
#ifdef VELMORA_X86_64
    // kMostPairRanges is also the length of the arrays in the vector pair scans, which are filled
    // without a check of their own; a third run would be written past their end.
    if (set.Ranges().size() <= kMostPairRanges && later.Ranges().size() <= kMostPairRanges) {
        if (width == ScanWidth::Avx2) {
            return &FindAvx2Pair;
        }
        if (width == ScanWidth::Sse2) {
            return &FindSse2Pair;
        }
    }
    return nullptr;
#else
    return &FindPairPortable;
#endif
}

}  // namespace

// Chooses the finder anew on each call, while a ByteSetScanner keeps the choice for repeated
// searches. For empty data the result is 0, which equals size and so means no match.
std::size_t FindByteOf(const ByteSet& set, const char* data, std::size_t size, ScanWidth width) {
    return FinderFor(set, width)(set, data, size);
}

std::size_t FindByteOf(const ByteSet& set, const char* data, std::size_t size) {
    return FindByteOf(set, data, size, BestScanWidth());
}

// Leaves m_find pointing at a real function, so a scanner without a set can be used and finds
// nothing.
ByteSetScanner::ByteSetScanner() : m_find(&FindNone) {}

// The finders are chosen from the members, as the parameters have been moved from by then. Members
// are initialized in the order the class declares them, whatever this list says, so m_set must be
// declared before m_find, and both sets before m_findPair. With a set of five runs and a vector
// width, m_find is a vector scan while m_findPair is null.
ByteSetScanner::ByteSetScanner(ByteSet set, ByteSet later, std::size_t distance, ScanWidth width)
    : m_set(std::move(set)),
      m_find(FinderFor(m_set, width)),
      m_later(std::move(later)),
      m_distance(distance),
      m_findPair(PairFinderFor(m_set, m_later, width)) {}

// Chooses no pair finder, as there is no second set. Here too m_set must be built before m_find is
// chosen from it.
ByteSetScanner::ByteSetScanner(ByteSet set, ScanWidth width) : m_set(std::move(set)), m_find(FinderFor(m_set, width)) {}

}  // namespace velmora
