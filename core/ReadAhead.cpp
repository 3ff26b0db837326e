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

// The slots are filled in turn; a slot is read into without the lock, since the caller touches it
// only once it is marked full.
void ReadAhead::ReadAll() {
    for (std::size_t next = 0;; next = (next + 1) % kBlocks) {
        Slot& slot = m_slots[next];
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || !slot.full; });
            if (m_stop) {
                return;
            }
        }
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
        const bool last = slot.last;
        {
            const std::lock_guard lock(m_mutex);
            slot.full = true;
        }
        m_changed.notify_all();
        if (last) {
            return;
        }
    }
}

ReadAhead::Block ReadAhead::Next() {
    Slot& slot = m_slots[m_taken];
    {
        std::unique_lock lock(m_mutex);
        if (m_holding) {
            m_slots[(m_taken + kBlocks - 1) % kBlocks].full = false;
        }
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return slot.full; });
    }
    m_holding = true;
    m_taken = (m_taken + 1) % kBlocks;
    if (slot.failure) {
        std::rethrow_exception(slot.failure);
    }
    return {slot.bytes.Data() + m_room, slot.size, slot.last, m_indexLineEnds ? &slot.lineEnds : nullptr};
}

}  // namespace velmora
