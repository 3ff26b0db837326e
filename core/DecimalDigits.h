// Writing numbers in decimal where millions are written in a row (the line, column and offset of
// every match): two digits per table look-up, and the halves of a long number worked out
// independently, so that the processor is not held up by one division after another.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>

namespace velmora {

namespace decimal_detail {

inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void WritePair(char* to, uint32_t pair) {
    std::memcpy(to, kPairs + 2 * pair, 2);
}

// Exactly four digits, with leading zeros, of value (below 10,000).
inline void WriteFour(char* to, uint32_t value) {
    WritePair(to, value / 100);
    WritePair(to + 2, value % 100);
}

// Exactly eight digits, with leading zeros, of value (below 100,000,000).
inline void WriteEight(char* to, uint32_t value) {
    WriteFour(to, value / 10000);
    WriteFour(to + 4, value % 10000);
}

// One to four digits of value (below 10,000), without leading zeros; returns the end.
inline char* WriteUpToFour(char* to, uint32_t value) {
    if (value < 10) {
        *to = static_cast<char>('0' + value);
        return to + 1;
    }
    if (value < 100) {
        WritePair(to, value);
        return to + 2;
    }
    if (value < 1000) {
        *to = static_cast<char>('0' + value / 100);
        WritePair(to + 1, value % 100);
        return to + 3;
    }
    WriteFour(to, value);
    return to + 4;
}

// One to eight digits of value (below 100,000,000), without leading zeros; returns the end.
inline char* WriteUpToEight(char* to, uint32_t value) {
    if (value < 10000) {
        return WriteUpToFour(to, value);
    }
    char* end = WriteUpToFour(to, value / 10000);
    WriteFour(end, value % 10000);
    return end + 4;
}

}  // namespace decimal_detail

// The most bytes WriteDecimal writes.
inline constexpr std::size_t kMostDecimalDigits = 20;

// Writes value in decimal at to, without leading zeros; returns the end.
inline char* WriteDecimal(char* to, uint64_t value) {
    using namespace decimal_detail;
    if (value < 100000000) {
        return WriteUpToEight(to, static_cast<uint32_t>(value));
    }
    if (value < 10000000000000000) {
        char* end = WriteUpToEight(to, static_cast<uint32_t>(value / 100000000));
        WriteEight(end, static_cast<uint32_t>(value % 100000000));
        return end + 8;
    }
    return std::to_chars(to, to + kMostDecimalDigits, value).ptr;
}

// Writes numbers that mostly grow by a little from one to the next (the lines and offsets of matches)
// in decimal: the digits above the last four are kept from the number before when they are the same,
// so that most numbers cost the work of four digits.
class RisingDecimal {
public:
    // As WriteDecimal, in the same room of kMostDecimalDigits bytes; the bytes of it beyond the end
    // returned may be written over.
    char* Write(char* to, uint64_t value) {
        using namespace decimal_detail;
        if (value < 10000) {
            return WriteUpToFour(to, static_cast<uint32_t>(value));
        }
        const uint64_t high = value / 10000;
        if (high != m_high) {
            m_high = high;
            m_highDigits = static_cast<std::size_t>(WriteDecimal(m_digits, high) - m_digits);
        }
        // The digits of high, at most 16, are copied as one block: cheaper than copying their number.
        std::memcpy(to, m_digits, kHighBytes);
        WriteFour(to + m_highDigits, static_cast<uint32_t>(value - high * 10000));
        return to + m_highDigits + 4;
    }

private:
    static constexpr std::size_t kHighBytes = 16;
    char m_digits[kMostDecimalDigits] = {};
    std::size_t m_highDigits = 0;
    uint64_t m_high = ~uint64_t{0};  // no number's digits above the last four
};

}  // namespace velmora
