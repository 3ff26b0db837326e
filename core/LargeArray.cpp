#include "core/LargeArray.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace velmora::large_memory {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Below this an array stays on the heap, where its memory is reused from file to file; from it on,
// its mapping (whole huge pages) holds at most twice what it asked for.
constexpr std::size_t kMappedBytes = kHugePage / 2;

std::size_t MappedSize(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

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
