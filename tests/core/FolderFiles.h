// The paths a folder walk finds, for tests that compare them with lists of paths.
#pragma once

#include <string>
#include <vector>

#include "core/expansion.h"

namespace velmora::testing {

// CollectFolderFiles with only the paths of what it finds appended to paths.
inline std::string CollectFolderPaths(const std::string& folder, std::vector<std::string>& paths,
                                      const std::vector<FileIdentity>& leftOut = {}) {
    std::vector<FoundFile> found;
    const std::string summary = CollectFolderFiles(folder, found, leftOut);
    for (FoundFile& file : found) {
        paths.push_back(std::move(file.path));
    }
    return summary;
}

}  // namespace velmora::testing
