#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReadAhead.h"
#include "fileio/AppError.h"

namespace velmora {
namespace {

// Bytes counted up from 0 (mod 251, so that no block repeats the one before), with a failure
// after failAfter of them when set.
class CountingSource final : public ByteSource {
public:
    CountingSource(size_t size, size_t failAfter = SIZE_MAX) : m_size(size), m_failAfter(failAfter) {}

    size_t Read(char* buffer, size_t size) override {
        if (m_done >= m_failAfter) {
            throw AppError("Cannot read file \"counting\".");
        }
        const size_t count = std::min({size, m_size - m_done, m_failAfter - m_done});
        for (size_t i = 0; i < count; ++i) {
            buffer[i] = static_cast<char>((m_done + i) % 251);
        }
        m_done += count;
        return count;
    }
    std::string Name() const override { return "counting"; }

private:
    size_t m_size;
    size_t m_failAfter;
    size_t m_done = 0;
};

std::string Expected(size_t from, size_t count) {
    std::string bytes;
    for (size_t i = from; i < from + count; ++i) {
        bytes += static_cast<char>(i % 251);
    }
    return bytes;
}

// Every block in order, full ones before a short last one (empty when the size is a multiple of the
// block), with the room before each one free to write: more blocks than the reader may hold ahead,
// and fewer.
TEST(ReadAhead, BlocksInOrderWithRoomBeforeEach) {
    for (const size_t size : {size_t{0}, size_t{5}, size_t{64}, size_t{100}, size_t{1000}, size_t{4096}}) {
        CountingSource source(size);
        ReadAhead ahead(source, 64, 8);
        std::string read;
        for (;;) {
            const ReadAhead::Block block = ahead.Next();
            ASSERT_EQ(std::string(block.data, block.size), Expected(read.size(), block.size)) << size;
            std::memset(block.data - 8, 'r', 8);  // the room is the caller's
            read.append(block.data, block.size);
            ASSERT_EQ(block.last, block.size < 64) << size;
            if (block.last) {
                break;
            }
        }
        EXPECT_EQ(read, Expected(0, size));
    }
}

// Asked for, each block comes with its line ends marked (the search of places looks them up rather
// than counting them); not asked for, with none.
TEST(ReadAhead, MarksTheLineEndsOfEachBlockWhenAsked) {
    for (const bool asked : {true, false}) {
        CountingSource source(1000);
        ReadAhead ahead(source, 64, 0, asked);
        for (;;) {
            const ReadAhead::Block block = ahead.Next();
            if (!asked || !LineEndIndex::Usable()) {
                EXPECT_EQ(block.lineEnds, nullptr);
            } else {
                ASSERT_NE(block.lineEnds, nullptr);
                ASSERT_EQ(block.lineEnds->Size(), block.size);
                EXPECT_EQ(block.lineEnds->CountBefore(block.size),
                          static_cast<uint64_t>(std::count(block.data, block.data + block.size, '\n')));
            }
            if (block.last) {
                break;
            }
        }
    }
}

// A failed read comes out where its block would have, after every block before it.
TEST(ReadAhead, FailureComesAfterTheBlocksBeforeIt) {
    CountingSource source(10'000, 300);
    ReadAhead ahead(source, 64, 0);
    size_t read = 0;
    for (int block = 0; block < 4; ++block) {
        const ReadAhead::Block got = ahead.Next();
        EXPECT_EQ(got.size, 64u);
        EXPECT_FALSE(got.last);
        read += got.size;
    }
    // The fifth read gets the 44 bytes up to the failure, the sixth fails.
    const ReadAhead::Block partial = ahead.Next();
    EXPECT_EQ(partial.size, 44u);
    EXPECT_TRUE(partial.last);
    CountingSource failing(10'000, 128);
    ReadAhead second(failing, 64, 0);
    second.Next();
    second.Next();
    EXPECT_THROW(second.Next(), AppError);
    EXPECT_EQ(read, 256u);
}

// A search that stops early leaves the reader waiting on a full set of blocks: it must end.
TEST(ReadAhead, StopsWhenLeftEarly) {
    for (int taken = 0; taken < 5; ++taken) {
        CountingSource source(1 << 20);
        ReadAhead ahead(source, 64, 0);
        for (int i = 0; i < taken; ++i) {
            ahead.Next();
        }
    }
}

// Work given on a searched block runs on the reader in the order given, while the block still holds
// what was searched (the reader reads into it again only after the work), and all of it has run
// when Finish returns; work left over when the search stops early is dropped.
TEST(ReadAhead, WorkOnASearchedBlockRunsInOrderBeforeTheBlockIsReadAgain) {
    for (const size_t size : {size_t{64}, size_t{1000}, size_t{4096}}) {
        CountingSource source(size);
        ReadAhead ahead(source, 64, 0);
        std::vector<std::string> seen;  // written by the works only, read after Finish
        std::string read;
        for (;;) {
            const ReadAhead::Block block = ahead.Next();
            const std::string_view bytes(block.data, block.size);
            read.append(bytes);
            ahead.AfterSearch([&seen, bytes] { seen.emplace_back(bytes); });
            if (block.last) {
                break;
            }
        }
        ahead.Finish();
        std::string joined;
        for (const std::string& piece : seen) {
            joined += piece;
        }
        EXPECT_EQ(joined, Expected(0, size)) << size;
        EXPECT_EQ(read, joined);
    }
    CountingSource source(1 << 20);
    ReadAhead stopped(source, 64, 0);
    stopped.Next();
    stopped.AfterSearch([] {});
}

// A work that fails is thrown by the next call that waits (the next block or the wait for the
// work); the works after it do not run.
TEST(ReadAhead, AFailedWorkIsThrownToTheSearch) {
    for (int round = 0; round < 50; ++round) {
        CountingSource source(1000);
        ReadAhead ahead(source, 64, 0);
        int ran = 0;
        ahead.Next();
        ahead.AfterSearch([] { throw AppError("no memory"); });
        EXPECT_THROW(
            {
                ahead.Next();
                ahead.AfterSearch([&ran] { ++ran; });
                ahead.WaitForWork();
            },
            AppError);
        EXPECT_EQ(ran, 0);
    }
}

}  // namespace
}  // namespace velmora
