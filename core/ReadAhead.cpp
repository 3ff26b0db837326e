#include "core/ReadAhead.h"

#include <new>
#include <utility>

namespace velmora {

ReadAhead::ReadAhead(ByteSource& source, std::size_t blockBytes, std::size_t room, bool indexLineEnds)
    : m_source(source),
      m_blockBytes(blockBytes),
      m_room(room),
      m_indexLineEnds(indexLineEnds && LineEndIndex::Usable()),
      m_slots(kBlocks) {
    for (Slot& slot : m_slots) {
        slot.bytes.Resize(room + blockBytes);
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

// The slots are filled in turn; a slot is read into without the lock, since the caller touches it
// only once it is marked full. Work comes first: a block it reads waits for it.
void ReadAhead::ReadAll() {
    std::size_t next = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        Slot& slot = m_slots[next];
        m_changed.wait(lock, [&] {
            return m_stop || !m_works.empty() || (m_readAll ? m_finishing : !slot.full && slot.works == 0);
        });
        if (m_stop) {
            return;
        }
        if (RunWork(lock)) {
            continue;
        }
        if (m_readAll) {
            return;  // finishing, with no work left
        }
        lock.unlock();
        try {
            slot.size = m_source.Read(slot.bytes.Data() + m_room, m_blockBytes);
            slot.last = slot.size < m_blockBytes;
            if (m_indexLineEnds) {
                slot.lineEnds.Build(slot.bytes.Data() + m_room, slot.size);
            }
        } catch (...) {
            slot.failure = std::current_exception();
            slot.last = true;
        }
        lock.lock();
        slot.full = true;
        m_readAll = slot.last;
        m_changed.notify_all();
        next = (next + 1) % kBlocks;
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

void ReadAhead::Finish() {
    {
        const std::lock_guard lock(m_mutex);
        m_finishing = true;
        if (m_holding) {
            m_slots[(m_taken + kBlocks - 1) % kBlocks].full = false;
            m_holding = false;
        }
    }
    m_changed.notify_all();
    WaitForWork();
}

ReadAhead::Block ReadAhead::Next() {
    Slot& slot = m_slots[m_taken];
    {
        std::unique_lock lock(m_mutex);
        if (m_holding) {
            m_slots[(m_taken + kBlocks - 1) % kBlocks].full = false;
        }
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return slot.full || m_workFailure; });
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
