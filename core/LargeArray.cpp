#include "core/LargeArray.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace velmora::large_memory {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Below this an array stays on the heap, where its memory is reused from file to file; from it on,
// it is mapped on its own in whole huge pages. On the virtual machines this program is measured on,
// the first touch of a fresh 4 KiB page costs a fault of about 8 microseconds and of a huge page
// about 150: an array that grew through the heap to 1 MiB paid over 200 faults (and the search of a
// large file in parts paid that for each part's lists), one mapped from 128 KiB on pays one.
constexpr std::size_t kMappedBytes = std::size_t{128} << 10;

std::size_t MappedSize(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

std::size_t Footprint(std::size_t bytes) {
    return bytes < kMappedBytes ? bytes : MappedSize(bytes);
}

void* Allocate(std::size_t bytes) {
    if (bytes < kMappedBytes) {
        void* block = std::malloc(bytes);
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return block;
    }
    void* block = mmap(nullptr, MappedSize(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        throw std::bad_alloc();
    }
    // Only advice: where the system keeps huge pages for those who ask, the array gets them.
    madvise(block, MappedSize(bytes), MADV_HUGEPAGE);
    return block;
}

void Release(void* block, std::size_t bytes) noexcept {
    if (bytes < kMappedBytes) {
        std::free(block);
    } else {
        munmap(block, MappedSize(bytes));
    }
}

void* Reallocate(void* block, std::size_t oldBytes, std::size_t newBytes, std::size_t keptBytes) {
    if (block == nullptr) {
        return Allocate(newBytes);
    }
    if (oldBytes >= kMappedBytes) {
        void* moved = mremap(block, MappedSize(oldBytes), MappedSize(newBytes), MREMAP_MAYMOVE);
        if (moved == MAP_FAILED) {
            throw std::bad_alloc();
        }
        madvise(moved, MappedSize(newBytes), MADV_HUGEPAGE);
        return moved;
    }
    void* larger = Allocate(newBytes);
    if (keptBytes > 0) {
        std::memcpy(larger, block, keptBytes);
    }
    Release(block, oldBytes);
    return larger;
}

}  // namespace velmora::large_memory
