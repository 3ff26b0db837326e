// How deep the parts of a message nest, told from its boundaries alone: the MIME library's work on
// a line grows with the number of parts open around it, and it drops what lies past about a
// thousand of them, so a message that nests deeper is handed to it only up to that depth.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// Multiparts open at once beyond which the rest of a message is no longer parsed; real mail nests
// a handful.
inline constexpr std::size_t MostMimeNesting = 100;

// The offset of the line of message that declares a boundary while mostDepth others are open
// (declared and not yet closed by their "--boundary--" line); npos when none does.
std::size_t DeepNestingStart(std::string_view message, std::size_t mostDepth = MostMimeNesting);

}  // namespace velmora
