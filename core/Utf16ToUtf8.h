// Text in UTF-16 with a byte-order mark, searched as UTF-8: a source that converts the bytes of
// another on the way through, and passes every other source on unchanged.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "fileio/ByteSource.h"

namespace velmora {

// Passes inner on unchanged, unless it starts with a UTF-16 byte-order mark (FF FE or FE FF): then
// the text after the mark comes out as UTF-8. A unit that is no character (a lone surrogate, an odd
// last byte) becomes U+FFFD, as a text viewer shows it. Reads the first two bytes of inner at once;
// inner must outlive the source. Throws AppError naming inner when the conversion cannot start.
std::unique_ptr<ByteSource> ConvertUtf16ToUtf8(ByteSource& inner);

}  // namespace velmora
