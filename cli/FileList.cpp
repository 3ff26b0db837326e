#include "cli/FileList.h"

#include "cli/InputBlocks.h"

namespace velmora::cli {

std::vector<std::string> SplitFileList(std::string_view bytes, bool nullSeparated) {
    const char separator = nullSeparated ? '\0' : '\n';
    std::vector<std::string> paths;
    while (!bytes.empty()) {
        const size_t end = bytes.find(separator);
        paths.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return paths;
}

std::vector<std::string> ReadFileList(const std::string& source, bool nullSeparated) {
    std::string bytes;
    ReadInputBlocks(source, [&bytes](std::string_view block) { bytes.append(block); });
    return SplitFileList(bytes, nullSeparated);
}

}  // namespace velmora::cli
