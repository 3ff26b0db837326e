#include "cli/InputBlocks.h"

#include <cstddef>

namespace velmora::cli {

void ReadInputBlocks(const std::string& source, const std::function<void(std::string_view block)>& take) {
    InputSource input(source);
    char block[1 << 16];
    while (const std::size_t got = input.Read(block, sizeof block)) {
        take(std::string_view(block, got));
    }
}

}  // namespace velmora::cli
