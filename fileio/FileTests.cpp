/*
 * Both tests go through StatPath, so paths longer than PATH_MAX work, and a failed stat, even for
 * denied access, gives false.
 */
#include "fileio/FileTests.h"

#include <sys/stat.h>

#include "fileio/LongPath.h"

namespace velmora {

bool IsFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && StatPath(path, info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && StatPath(path, info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace velmora
