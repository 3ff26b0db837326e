// What reading containers may cost, and how a member's caption joins its archive's: shared by the
// listing and reading of containers and the archive levels below them.
#pragma once

#include <cstdint>

namespace velmora {

// What reading containers may cost, so that a small file cannot expand without end.
struct ContainerLimits {
    uint64_t memberBytes = uint64_t{1} << 30;       // the bytes one member or compressed file gives
    uint64_t totalBytes = uint64_t{4} << 30;        // all levels of one file together, per read
    uint64_t ratioFreeBytes = uint64_t{100} << 20;  // from here on, the ratio below holds
    uint64_t ratio = 100;                           // bytes given per byte read, at each level
};

// The caption separator between an archive and its member.
inline constexpr const char* MemberSeparator = "!/";

}  // namespace velmora
