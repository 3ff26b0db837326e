#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/ReadAhead.h"
#include "fileio/AppError.h"

namespace velmora {
namespace {

// Bytes counted up from 0 (mod 251, so that no block repeats the one before), with a failure
// after failAfter of them when set; read in order like a stream, or anywhere like a file.
class CountingSource final : public ByteSource {
public:
    explicit CountingSource(size_t size, size_t failAfter = SIZE_MAX, bool anywhere = false)
        : m_size(size), m_failAfter(failAfter), m_anywhere(anywhere) {}

    size_t Read(char* buffer, size_t size) override {
        const size_t count = Fill(m_done, buffer, size);
        m_done += count;
        return count;
    }
    bool ReadsAnywhere() const override { return m_anywhere; }
    size_t ReadAfter(size_t distance, char* buffer, size_t size) const override {
        if (m_slow) {
            if (m_fastThread != std::this_thread::get_id()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else {
                ++m_fastReads;
            }
        }
        return Fill(m_done + distance, buffer, size);
    }
    std::string Name() const override { return "counting"; }
    size_t FastReads() const { return m_fastReads; }

    // From now on, reads at a distance take a millisecond each but on the thread that calls this.
    void SlowButHere() {
        m_fastThread = std::this_thread::get_id();
        m_slow = true;
    }

private:
    size_t Fill(size_t from, char* buffer, size_t size) const {
        if (from >= m_failAfter) {
            throw AppError("Cannot read file \"counting\".");
        }
        const size_t count = std::min({size, m_size > from ? m_size - from : 0, m_failAfter - from});
        for (size_t i = 0; i < count; ++i) {
            buffer[i] = static_cast<char>((from + i) % 251);
        }
        return count;
    }

    size_t m_size;
    size_t m_failAfter;
    bool m_anywhere;
    size_t m_done = 0;
    std::thread::id m_fastThread;
    std::atomic<bool> m_slow = false;  // set before m_fastThread is read
    mutable std::atomic<size_t> m_fastReads = 0;
};

std::string Expected(size_t from, size_t count) {
    std::string bytes;
    for (size_t i = from; i < from + count; ++i) {
        bytes += static_cast<char>(i % 251);
    }
    return bytes;
}

// Both kinds of source: a stream, read by the reader alone, and one that reads anywhere, which the
// search reads blocks of too whenever the reader is behind.
constexpr bool kReadsAnywhere[] = {false, true};

std::string Kind(bool anywhere) {
    return anywhere ? "read anywhere" : "read in order";
}

// Every block in order, full ones before a short last one (empty when the size is a multiple of the
// block), with the room before each one free to write: more blocks than the reader may hold ahead,
// and fewer.
TEST(ReadAhead, BlocksInOrderWithRoomBeforeEach) {
    for (const bool anywhere : kReadsAnywhere) {
        for (const size_t size : {size_t{0}, size_t{5}, size_t{64}, size_t{100}, size_t{1000}, size_t{4096}}) {
            SCOPED_TRACE(Kind(anywhere) + ", " + std::to_string(size) + " bytes");
            CountingSource source(size, SIZE_MAX, anywhere);
            ReadAhead ahead(source, 64, 8);
            std::string read;
            for (;;) {
                const ReadAhead::Block block = ahead.Next();
                ASSERT_EQ(std::string(block.data, block.size), Expected(read.size(), block.size));
                std::memset(block.data - 8, 'r', 8);  // the room is the caller's
                read.append(block.data, block.size);
                ASSERT_EQ(block.last, block.size < 64);
                if (block.last) {
                    break;
                }
            }
            EXPECT_EQ(read, Expected(0, size));
        }
    }
}

// With a reader that is slower than the search, the search reads most blocks itself, and they come
// out as they would from the reader: in order, each once, the last one short, line ends marked.
TEST(ReadAhead, TheSearchReadsBlocksItselfWhileTheReaderIsBehind) {
    for (const size_t size : {size_t{64} * 40, size_t{64} * 40 + 9}) {
        SCOPED_TRACE(size);
        CountingSource source(size, SIZE_MAX, true);
        source.SlowButHere();
        ReadAhead ahead(source, 64, 8, true);
        std::string read;
        for (;;) {
            const ReadAhead::Block block = ahead.Next();
            ASSERT_EQ(std::string(block.data, block.size), Expected(read.size(), block.size));
            if (LineEndIndex::Usable()) {
                ASSERT_NE(block.lineEnds, nullptr);
                ASSERT_EQ(block.lineEnds->Size(), block.size);
            }
            read.append(block.data, block.size);
            if (block.last) {
                break;
            }
        }
        EXPECT_EQ(read, Expected(0, size));
        EXPECT_GT(source.FastReads(), 0u);
    }
}

// Asked for, each block comes with its line ends marked (the search of places looks them up rather
// than counting them); not asked for, with none.
TEST(ReadAhead, MarksTheLineEndsOfEachBlockWhenAsked) {
    for (const bool anywhere : kReadsAnywhere) {
        for (const bool asked : {true, false}) {
            SCOPED_TRACE(Kind(anywhere) + (asked ? ", asked" : ", not asked"));
            CountingSource source(1000, SIZE_MAX, anywhere);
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
}

// A failed read comes out where its block would have, after every block before it.
TEST(ReadAhead, FailureComesAfterTheBlocksBeforeIt) {
    for (const bool anywhere : kReadsAnywhere) {
        SCOPED_TRACE(Kind(anywhere));
        CountingSource source(10'000, 300, anywhere);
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
        CountingSource failing(10'000, 128, anywhere);
        ReadAhead second(failing, 64, 0);
        second.Next();
        second.Next();
        EXPECT_THROW(second.Next(), AppError);
        EXPECT_EQ(read, 256u);
    }
}

// A search that stops early leaves the reader waiting on a full set of blocks: it must end.
TEST(ReadAhead, StopsWhenLeftEarly) {
    for (const bool anywhere : kReadsAnywhere) {
        for (int taken = 0; taken < 6; ++taken) {
            CountingSource source(1 << 20, SIZE_MAX, anywhere);
            ReadAhead ahead(source, 64, 0);
            for (int i = 0; i < taken; ++i) {
                ahead.Next();
            }
        }
    }
}

// Work given on a searched block runs on the reader in the order given, while the block still holds
// what was searched (no one reads into it again until the work has run), and all of it has run
// when Finish returns; work left over when the search stops early is dropped.
TEST(ReadAhead, WorkOnASearchedBlockRunsInOrderBeforeTheBlockIsReadAgain) {
    for (const bool anywhere : kReadsAnywhere) {
        for (const size_t size : {size_t{64}, size_t{1000}, size_t{4096}}) {
            SCOPED_TRACE(Kind(anywhere) + ", " + std::to_string(size) + " bytes");
            CountingSource source(size, SIZE_MAX, anywhere);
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
            EXPECT_EQ(joined, Expected(0, size));
            EXPECT_EQ(read, joined);
        }
        CountingSource source(1 << 20, SIZE_MAX, anywhere);
        ReadAhead stopped(source, 64, 0);
        stopped.Next();
        stopped.AfterSearch([] {});
    }
}

// A work that fails is thrown by the next call that waits (the next block or the wait for the
// work); the works after it do not run.
TEST(ReadAhead, AFailedWorkIsThrownToTheSearch) {
    for (const bool anywhere : kReadsAnywhere) {
        for (int round = 0; round < 50; ++round) {
            CountingSource source(1000, SIZE_MAX, anywhere);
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
            EXPECT_EQ(ran, 0) << Kind(anywhere);
        }
    }
}

}  // namespace
}  // namespace velmora
