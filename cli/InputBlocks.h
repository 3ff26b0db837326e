// Reading a named input of the tool block by block: a file, a FIFO such as a shell's <(...), or
// standard input.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velmora::cli {

// Reads source ("-": standard input) to its end, handing each block to take as it comes, so that an
// input need never be held whole. A pipe or a terminal ends when its writer closes it. Throws AppError
// "Cannot open file "<full path>". <reason>" when it cannot be opened or read, and what take throws.
void ReadInputBlocks(const std::string& source, const std::function<void(std::string_view block)>& take);

}  // namespace velmora::cli
