// Reading a source on a thread of its own while the caller searches what was read before: the
// system's copy of each block into memory and the search of the block before it run at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/LargeArray.h"
#include "core/LineEndIndex.h"
#include "fileio/ByteSource.h"

namespace velmora {

class ReadAhead {
public:
    // How many blocks the reader may be ahead by, the one the caller holds included.
    static constexpr std::size_t kBlocks = 3;

    // One block read: size bytes at data, fewer than the block size only for the source's last one.
    // Before data lie `room` bytes that the caller may write (see the constructor).
    struct Block {
        char* data = nullptr;
        std::size_t size = 0;
        bool last = false;
        const LineEndIndex* lineEnds = nullptr;  // of data[0, size), when asked for
    };

    // Starts reading source in blocks of blockBytes, each with room bytes free before it; with
    // indexLineEnds (where LineEndIndex::Usable()), the reader also marks the line ends of each block,
    // work that the search of the block before it would otherwise wait for. Throws
    // std::system_error when no thread can be started, and std::bad_alloc.
    ReadAhead(ByteSource& source, std::size_t blockBytes, std::size_t room, bool indexLineEnds = false);
    // Stops the reader at its next block; what it has read is dropped.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next block, once it is read; the one taken before is given back to the reader. Not to be
    // called after a last block. Throws what the source threw reading it.
    Block Next();

private:
    struct Slot {
        LargeArray<char> bytes;
        std::size_t size = 0;
        bool last = false;
        bool full = false;  // read, and not yet given back
        std::exception_ptr failure;
        LineEndIndex lineEnds;
    };

    void ReadAll();

    ByteSource& m_source;
    const std::size_t m_blockBytes;
    const std::size_t m_room;
    const bool m_indexLineEnds;
    std::vector<Slot> m_slots;
    std::size_t m_taken = 0;  // the slot the caller reads next
    bool m_holding = false;   // the caller holds the slot before m_taken
    bool m_stop = false;      // guarded by m_mutex
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_reader;
};

}  // namespace velmora
