// A growable array of plain values for buffers that can reach hundreds of megabytes: the matches of
// one file and the block a file is read into. Small arrays live on the heap; a large one is mapped
// on its own with transparent huge pages, so that filling it costs one page fault per 2 MiB rather
// than one per 4 KiB, which on a virtual machine is much of the time of a search with millions of
// matches.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace velmora {

namespace large_memory {

// Room for bytes (not 0); throws std::bad_alloc when there is none. Release takes the same size.
void* Allocate(std::size_t bytes);
void Release(void* block, std::size_t bytes) noexcept;

// Moves block (of oldBytes, or none) to room for newBytes (more), keeping its first keptBytes.
// A mapped block is moved by the system's page tables, without copying or touching its pages.
// Throws std::bad_alloc, and block stays as it was, when there is no room.
void* Reallocate(void* block, std::size_t oldBytes, std::size_t newBytes, std::size_t keptBytes);
// The memory that room for bytes takes: a mapped block takes whole huge pages.
std::size_t Footprint(std::size_t bytes);

}  // namespace large_memory

template <class T>
class LargeArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    LargeArray() = default;
    LargeArray(const LargeArray& other) { Append(other.m_data, other.m_size); }
    LargeArray(LargeArray&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)),
          m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0)) {}
    LargeArray& operator=(LargeArray other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        return *this;
    }
    ~LargeArray() { Free(); }

    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    // The memory the array takes, room for values not yet appended included.
    std::size_t Footprint() const { return m_capacity == 0 ? 0 : large_memory::Footprint(m_capacity * sizeof(T)); }
    T& operator[](std::size_t index) { return m_data[index]; }
    const T& operator[](std::size_t index) const { return m_data[index]; }

    void Clear() { m_size = 0; }

    // Makes the array count values long; the values that were there stay, the new ones are unset.
    void Resize(std::size_t count) {
        Reserve(count);
        m_size = count;
    }

    // Room for at least count values in all; the values there stay.
    void Reserve(std::size_t count) {
        if (count <= m_capacity) {
            return;
        }
        if (count > kMaxCount) {
            throw std::bad_alloc();
        }
        m_data = static_cast<T*>(
            large_memory::Reallocate(m_data, m_capacity * sizeof(T), count * sizeof(T), m_size * sizeof(T)));
        m_capacity = count;
    }

    void Append(const T* values, std::size_t count) {
        if (count == 0) {
            return;
        }
        Grow(count);
        std::memcpy(m_data + m_size, values, count * sizeof(T));
        m_size += count;
    }
    void Append(T value) {
        Grow(1);
        m_data[m_size++] = value;
    }

    // Gives back the memory of a large array; the values are gone.
    void Release() {
        Free();
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

private:
    static constexpr std::size_t kMaxCount = static_cast<std::size_t>(-1) / 2 / sizeof(T);
    static constexpr std::size_t kFirstCount = std::max<std::size_t>(1, 64 / sizeof(T));

    // Doubling, so that appending is linear in the values appended.
    void Grow(std::size_t extra) {
        if (extra > kMaxCount - m_size) {
            throw std::bad_alloc();
        }
        if (m_size + extra > m_capacity) {
            Reserve(std::max({m_size + extra, m_capacity * 2, kFirstCount}));
        }
    }
    void Free() noexcept {
        if (m_data != nullptr) {
            large_memory::Release(m_data, m_capacity * sizeof(T));
        }
    }

    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

}  // namespace velmora
