#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "core/ByteSetScan.h"

namespace velmora {
namespace {

std::array<bool, 256> Members(std::string_view bytes) {
    std::array<bool, 256> members{};
    for (const char c : bytes) {
        members[static_cast<unsigned char>(c)] = true;
    }
    return members;
}

std::array<bool, 256> MembersFromTo(int first, int last) {
    std::array<bool, 256> members{};
    for (int value = first; value <= last; ++value) {
        members[value] = true;
    }
    return members;
}

// Every kind of scan this processor can run: each must find what a look at every byte finds.
std::vector<ScanWidth> Widths() {
    std::vector<ScanWidth> widths{ScanWidth::Portable};
    if (BestScanWidth() != ScanWidth::Portable) {
        widths.push_back(ScanWidth::Sse2);
    }
    if (BestScanWidth() == ScanWidth::Avx2) {
        widths.push_back(ScanWidth::Avx2);
    }
    return widths;
}

std::size_t FirstMember(const std::array<bool, 256>& members, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (members[static_cast<unsigned char>(text[i])]) {
            return i;
        }
    }
    return text.size();
}

TEST(ByteSet, RunsOfConsecutiveValues) {
    using Runs = std::vector<std::pair<int, int>>;  // first and last value of each run
    std::array<bool, 256> alternate{};
    for (int value = 0; value < 256; value += 2) {
        alternate[value] = true;
    }
    const struct {
        std::array<bool, 256> members;
        Runs runs;
    } cases[] = {
        {{}, {}},
        {Members(std::string(1, '\0')), {{0, 0}}},
        {Members("\xff"), {{255, 255}}},
        {Members("0123456789"), {{'0', '9'}}},
        {Members("hH"), {{'H', 'H'}, {'h', 'h'}}},
        {MembersFromTo(0, 255), {{0, 255}}},
        {MembersFromTo(250, 255), {{250, 255}}},
    };
    for (const auto& c : cases) {
        const ByteSet set(c.members);
        Runs runs;
        for (const ByteSet::Range& range : set.Ranges()) {
            runs.emplace_back(range.first, range.first + range.span);
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(set.Empty(), c.runs.empty());
        for (int value = 0; value < 256; ++value) {
            EXPECT_EQ(set.Contains(static_cast<unsigned char>(value)), c.members[value]) << value;
        }
    }
    EXPECT_EQ(ByteSet(alternate).Ranges().size(), 128u);
    EXPECT_EQ(ByteSet(alternate).Count(), 128u);
}

// Each byte value alone in the set, among all 255 others, at every place of texts of every length
// up to a few vectors, each beginning at every alignment: only that byte is found, and nothing when
// it is missing.
TEST(FindByteOf, EveryByteValueAtEveryPlaceAndAlignment) {
    std::string others;
    for (const ScanWidth width : Widths()) {
        for (int value = 0; value < 256; ++value) {
            const ByteSet set(MembersFromTo(value, value));
            std::string pool;
            for (int other = 0; pool.size() < 160; other = (other + 1) % 256) {
                if (other != value) {
                    pool += static_cast<char>(other);
                }
            }
            for (std::size_t size = 0; size <= 100; size += (size < 70 ? 1 : 29)) {
                for (std::size_t align = 0; align < 32; align += (size < 40 ? 1 : 7)) {
                    std::string text = pool.substr(align, size);
                    ASSERT_EQ(FindByteOf(set, text.data(), text.size(), width), size)
                        << "value " << value << " size " << size << " width " << static_cast<int>(width);
                    for (std::size_t at = 0; at < size; ++at) {
                        std::string buffer = pool.substr(0, align) + text;
                        buffer[align + at] = static_cast<char>(value);
                        ASSERT_EQ(FindByteOf(set, buffer.data() + align, size, width), at)
                            << "value " << value << " size " << size << " align " << align;
                    }
                }
            }
        }
    }
}

// Sets of one to a dozen runs (beyond the vector code's limit too), over random texts whose bytes
// are mostly outside the set: the first member is found wherever it lies, the last byte and the
// first included, and a member just past the end is never reported.
TEST(FindByteOf, SetsOfManyRunsAgreeWithAByteByByteLook) {
    std::mt19937 random(7);
    const std::array<bool, 256> sets[] = {
        Members("0123456789"),
        Members("hH"),
        [] {
            auto word = MembersFromTo('0', '9');
            for (int c = 'A'; c <= 'Z'; ++c) {
                word[c] = word[c + 32] = true;
            }
            word['_'] = true;
            return word;
        }(),
        Members("\x01\x03\x05\x07\x09\x0b\x0d\x0f"),
        Members("\x01\x03\x05\x07\x09\x0b\x0d\x0f\x11"),
        Members("!#%')+-/13579;"),
        MembersFromTo(128, 255),
        MembersFromTo(0, 127),
    };
    for (const auto& members : sets) {
        const ByteSet set(members);
        std::vector<int> outside;
        for (int value = 0; value < 256; ++value) {
            if (!members[value]) {
                outside.push_back(value);
            }
        }
        for (int round = 0; round < 3000; ++round) {
            const std::size_t size = random() % 200;
            std::string text(size + 1, '\0');
            for (char& c : text) {
                c = static_cast<char>(random() % 8 == 0 ? random() % 256 : outside[random() % outside.size()]);
            }
            text.back() = static_cast<char>(set.Ranges().front().first);  // a member just past the end
            const std::string_view searched(text.data(), size);
            for (const ScanWidth width : Widths()) {
                ASSERT_EQ(FindByteOf(set, searched.data(), size, width), FirstMember(members, searched))
                    << "round " << round << " width " << static_cast<int>(width);
            }
        }
    }
}

// A byte of one set with a byte of another a distance after it, inside the bytes given: texts dense
// with the first byte alone and with pairs, every distance up to past a vector, and the last vector
// that overlaps the one before, against a look at every byte. Pairs that would end beyond the text
// (its next byte is a member of both sets) are never found.
TEST(ByteSetScanner, PairsAgreeWithAByteByByteLook) {
    std::mt19937 random(11);
    const std::array<bool, 256> firsts[] = {Members("hH"), Members("n")};
    const std::array<bool, 256> laters[] = {Members(":"), Members("/"), Members("eE")};
    for (const auto& firstMembers : firsts) {
        for (const auto& laterMembers : laters) {
            const ByteSet first(firstMembers);
            const ByteSet later(laterMembers);
            for (std::size_t distance = 1; distance <= 34; distance += (distance < 8 ? 1 : 13)) {
                for (int round = 0; round < 400; ++round) {
                    const std::size_t size = random() % 150;
                    std::string text(size + distance + 1, 'x');
                    for (char& c : text) {
                        c = "hHn:/eExy"[random() % 9];
                    }
                    const std::string_view searched(text.data(), size);
                    std::size_t expected = size;
                    for (std::size_t i = 0; i + distance < size; ++i) {
                        if (firstMembers[static_cast<unsigned char>(text[i])] &&
                            laterMembers[static_cast<unsigned char>(text[i + distance])]) {
                            expected = i;
                            break;
                        }
                    }
                    for (const ScanWidth width : Widths()) {
                        const ByteSetScanner scanner(first, later, distance, width);
                        ASSERT_TRUE(scanner.Paired());
                        ASSERT_EQ(scanner.Find(searched.data(), size), expected)
                            << "distance " << distance << ", round " << round << ", width " << static_cast<int>(width);
                    }
                }
            }
        }
    }
}

TEST(FindByteOf, EmptySetFindsNothing) {
    const std::string text(100, 'a');
    for (const ScanWidth width : Widths()) {
        EXPECT_EQ(FindByteOf(ByteSet{}, text.data(), text.size(), width), text.size());
        EXPECT_EQ(ByteSetScanner(ByteSet{}, width).Find(text.data(), text.size()), text.size());
    }
    EXPECT_EQ(ByteSetScanner().Find(text.data(), text.size()), text.size());
}

}  // namespace
}  // namespace velmora
