// Buffers that one thread hands to work on another and gets back once the work has run, so that the
// next use takes memory already mapped: on the virtual machines this program is measured on, the
// first touch of each fresh 4 KiB page costs a fault of several microseconds, and a buffer made
// anew for every block of a large file paid that again and again.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace velmora {

// Buffer: movable, with Clear() that keeps its memory (LargeArray).
template <class Buffer>
class SpareBuffers {
public:
    explicit SpareBuffers(std::size_t most) : m_most(most) {}

    // An empty buffer, with the memory of one given back where there is one.
    Buffer Take() {
        const std::lock_guard lock(m_mutex);
        if (m_spare.empty()) {
            return Buffer();
        }
        Buffer buffer = std::move(m_spare.back());
        m_spare.pop_back();
        buffer.Clear();
        return buffer;
    }

    // Keeps buffer's memory for a later Take, up to the most given; beyond that it is freed.
    void GiveBack(Buffer&& buffer) noexcept {
        const std::lock_guard lock(m_mutex);
        if (m_spare.size() < m_most) {
            try {
                m_spare.push_back(std::move(buffer));
            } catch (const std::bad_alloc&) {
                // The buffer's memory is simply freed.
            }
        }
    }

private:
    const std::size_t m_most;
    std::mutex m_mutex;
    std::vector<Buffer> m_spare;
};

}  // namespace velmora
