// How deep the parts of a message nest, told from its boundaries and forwarded messages alone: the
// MIME library's work on a line grows with the number of parts open around it, it drops what lies
// past about a thousand of them, and each forwarded message is a message to read in its turn, so a
// message that nests deeper is handed to it only up to that depth.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// Multiparts and forwarded messages open at once beyond which the rest of a message is no longer
// parsed; real mail nests a handful.
inline constexpr std::size_t MostMimeNesting = 100;

// The offset of the line of message that declares a boundary, or gives a part the type of a
// message, while mostDepth such parts are open (a multipart until its "--boundary--" line, a
// forwarded message until a delimiter of a part around it); npos when none does.
std::size_t DeepNestingStart(std::string_view message, std::size_t mostDepth = MostMimeNesting);

}  // namespace velmora
