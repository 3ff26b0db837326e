// Reading a named input of the tool block by block: a file, a FIFO such as a shell's <(...), or
// standard input.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cli/FileList.h"

namespace velmora::cli {

// Reads source ("-": standard input) to its end, handing each block to take as it comes, so that an
// input need never be held whole. Throws AppError as InputSource does, and what take throws.
void ReadInputBlocks(const std::string& source, const std::function<void(std::string_view block)>& take);

}  // namespace velmora::cli
