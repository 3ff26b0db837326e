#include "core/ReadAhead.h"

#include <algorithm>
#include <new>
#include <utility>

namespace velmora {

ReadAhead::ReadAhead(ByteSource& source, std::size_t blockBytes, std::size_t room, bool indexLineEnds)
    : m_source(source),
      m_blockBytes(blockBytes),
      m_room(room),
      m_indexLineEnds(indexLineEnds && LineEndIndex::Usable()),
      m_shareReading(source.ReadsAnywhere()),
      m_slots(kBlocks) {
    for (std::size_t slot = 0; slot < kBlocks; ++slot) {
        m_slots[slot].bytes.Resize(room + blockBytes);
        m_slots[slot].block = slot;
    }
    m_reader = std::thread([this] { ReadAll(); });
}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_reader.join();
}

// Runs the first work waiting, without the lock; false when none waits. After a failure the rest
// is dropped: the caller hears of it and stops.
bool ReadAhead::RunWork(std::unique_lock<std::mutex>& lock) {
    if (m_works.empty()) {
        return false;
    }
    Work work = std::move(m_works.front());
    m_works.pop_front();
    m_working = true;
    lock.unlock();
    std::exception_ptr failure;
    if (!m_workFailure) {
        try {
            work.run();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    lock.lock();
    m_working = false;
    if (failure && !m_workFailure) {
        m_workFailure = failure;
    }
    --m_slots[work.slot].works;
    m_changed.notify_all();
    return true;
}

// Whether the next block may be read: its slot is given back, and no work waits on it. Called with
// the lock held.
bool ReadAhead::Claimable() const {
    if (m_nextBlock > m_lastBlock) {
        return false;
    }
    const Slot& slot = m_slots[m_nextBlock % kBlocks];
    return slot.block == m_nextBlock && !slot.full && slot.works == 0;
}

// Reads the next block into its slot, without the lock, which is held on entry and on return: no
// one else touches a slot that is being read, as it is neither full nor the next to be read.
void ReadAhead::ReadClaimed(std::unique_lock<std::mutex>& lock) {
    const std::size_t block = m_nextBlock++;
    Slot& slot = m_slots[block % kBlocks];
    lock.unlock();
    ReadBlock(slot, block);
    lock.lock();
    slot.full = true;
    if (slot.last) {
        m_lastBlock = std::min(m_lastBlock, block);
    }
    m_changed.notify_all();
}

void ReadAhead::ReadBlock(Slot& slot, std::size_t block) {
    try {
        char* data = slot.bytes.Data() + m_room;
        slot.size = m_shareReading ? m_source.ReadAfter(block * m_blockBytes, data, m_blockBytes)
                                   : m_source.Read(data, m_blockBytes);
        slot.last = slot.size < m_blockBytes;
        if (m_indexLineEnds) {
            slot.lineEnds.Build(data, slot.size);
        }
    } catch (...) {
        slot.failure = std::current_exception();
        slot.last = true;
    }
}

// Reads the blocks in turn, each once its slot is given back, unless the caller took it first. Work
// comes first: a block it reads waits for it.
void ReadAhead::ReadAll() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] {
            return m_stop || !m_works.empty() || (m_nextBlock > m_lastBlock ? m_finishing : Claimable());
        });
        if (m_stop) {
            return;
        }
        if (RunWork(lock)) {
            continue;
        }
        if (m_nextBlock > m_lastBlock) {
            return;  // finishing, with no work left
        }
        ReadClaimed(lock);
    }
}

void ReadAhead::ThrowWorkFailure() {
    if (m_workFailure) {
        std::rethrow_exception(std::exchange(m_workFailure, nullptr));
    }
}

void ReadAhead::AfterSearch(std::function<void()> work) {
    const std::size_t held = (m_taken + kBlocks - 1) % kBlocks;
    {
        const std::lock_guard lock(m_mutex);
        m_works.push_back({std::move(work), held});
        ++m_slots[held].works;
    }
    m_changed.notify_all();
}

void ReadAhead::WaitForWork() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_works.empty() && !m_working; });
    ThrowWorkFailure();
}

// Gives the slot held back, for the block kBlocks further on. Called with the lock held.
void ReadAhead::GiveBack() {
    if (m_holding) {
        Slot& held = m_slots[(m_taken + kBlocks - 1) % kBlocks];
        held.full = false;
        held.block += kBlocks;
        m_holding = false;
    }
}

void ReadAhead::Finish() {
    {
        const std::lock_guard lock(m_mutex);
        m_finishing = true;
        GiveBack();
    }
    m_changed.notify_all();
    WaitForWork();
}

// Where the source reads anywhere and the reader is behind, the caller reads the next block not yet
// taken on (the one it waits for, or one further on) rather than sit idle: copying the bytes out of
// the system's cache is what the reader spends its time on, and the search of most patterns is the
// quicker of the two. A block the caller read itself is then searched while it is in its cache.
ReadAhead::Block ReadAhead::Next() {
    Slot& slot = m_slots[m_taken];
    {
        std::unique_lock lock(m_mutex);
        GiveBack();
        m_changed.notify_all();
        for (;;) {
            m_changed.wait(lock, [&] { return slot.full || m_workFailure || (m_shareReading && Claimable()); });
            if (slot.full || m_workFailure) {
                break;
            }
            ReadClaimed(lock);
        }
        ThrowWorkFailure();
    }
    m_holding = true;
    m_taken = (m_taken + 1) % kBlocks;
    if (slot.failure) {
        std::rethrow_exception(slot.failure);
    }
    return {slot.bytes.Data() + m_room, slot.size, slot.last, m_indexLineEnds ? &slot.lineEnds : nullptr};
}

}  // namespace velmora
