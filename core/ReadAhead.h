// Reading a source on a thread of its own while the caller searches what was read before: the
// system's copy of each block into memory and the search of the block before it run at once. The
// reader, idle while the search is the slower, also takes work on a searched block off the caller;
// the caller, idle while the reader is the slower, reads blocks of a source that reads anywhere.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/LargeArray.h"
#include "core/LineEndIndex.h"
#include "fileio/ByteSource.h"

namespace velmora {

class ReadAhead {
public:
    // How many blocks may be read ahead, the one the caller holds included: with four, the reader
    // and the caller can each be reading one while the caller searches a third.
    static constexpr std::size_t kBlocks = 4;

    // One block read: size bytes at data, fewer than the block size only for the source's last one.
    // Before data lie `room` bytes that the caller may write (see the constructor).
    struct Block {
        char* data = nullptr;
        std::size_t size = 0;
        bool last = false;
        const LineEndIndex* lineEnds = nullptr;  // of data[0, size), when asked for
    };

    // Starts reading source in blocks of blockBytes, each with room bytes free before it; with
    // indexLineEnds (where LineEndIndex::Usable()), each block's line ends are also marked when it is
    // read, work that the search of the block before it would otherwise wait for. A source that reads
    // anywhere (ByteSource::ReadsAnywhere) is read without moving on, so that Next can read blocks too.
    // Throws std::system_error when no thread can be started, and std::bad_alloc.
    ReadAhead(ByteSource& source, std::size_t blockBytes, std::size_t room, bool indexLineEnds = false);
    // Stops the reader at its next block; what it has read is dropped.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next block, once it is read (by the reader, or here while the reader is behind); the one
    // taken before is given back. Not to be called after a last block. Throws what the source threw
    // reading it, or what work threw.
    Block Next();

    // Has the reader run work, which may read the block taken last (and the room before it) until it
    // ends: before that block is read into again, after the work given before, and before the reader
    // reads any further block. The caller must not touch what work touches until Finish.
    void AfterSearch(std::function<void()> work);
    // Returns once all work given has run. Throws what the first work that failed threw.
    void WaitForWork();
    // Gives back the block taken last and waits for all work, as WaitForWork; the reader then ends.
    void Finish();

private:
    struct Slot {
        LargeArray<char> bytes;
        std::size_t size = 0;
        bool last = false;
        bool full = false;      // read, and not yet given back
        std::size_t block = 0;  // the number of the block read into it next, or held
        std::exception_ptr failure;
        LineEndIndex lineEnds;
        std::size_t works = 0;  // work given on the block that has not yet run
    };
    struct Work {
        std::function<void()> run;
        std::size_t slot;
    };

    void ReadAll();
    bool Claimable() const;
    void ReadClaimed(std::unique_lock<std::mutex>& lock);
    void ReadBlock(Slot& slot, std::size_t block);
    void GiveBack();
    bool RunWork(std::unique_lock<std::mutex>& lock);
    void ThrowWorkFailure();

    ByteSource& m_source;
    const std::size_t m_blockBytes;
    const std::size_t m_room;
    const bool m_indexLineEnds;
    const bool m_shareReading;  // the caller reads blocks too, where the source reads anywhere
    std::vector<Slot> m_slots;
    std::size_t m_taken = 0;  // the slot the caller reads next
    bool m_holding = false;   // the caller holds the slot before m_taken
    bool m_stop = false;      // guarded by m_mutex, as are the works and the flags below
    std::deque<Work> m_works;
    bool m_working = false;              // a work is running
    std::size_t m_nextBlock = 0;         // the number of the next block to be read
    std::size_t m_lastBlock = SIZE_MAX;  // the number of the last block, once it is read
    bool m_finishing = false;
    std::exception_ptr m_workFailure;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_reader;
};

}  // namespace velmora
