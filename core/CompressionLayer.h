// Which compression, if any, the bytes of a file or member begin with, told from their first bytes
// alone: a container undoes one layer of compression at a time, so it must know the outermost one
// before the library decompresses anything.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// The compressions that containers undo.
enum class Compression { None, Gzip, Bzip2, Xz, Zstd };

// How many of the first bytes CompressionOf looks at.
inline constexpr std::size_t CompressionHeadBytes = 10;

// The compression whose stream head begins bytes; None when they begin no stream it knows.
Compression CompressionOf(std::string_view head);

}  // namespace velmora
