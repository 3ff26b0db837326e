// A regular file that cannot be opened for reading even by root, for tests that run as root, where a
// chmod 000 file is still readable.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace velmora::testing {

// The kernel refuses reads of its write-only settings whatever the privileges. Empty text where this
// system has no such file; link to the result from a temporary folder to give it any name.
inline std::string UnreadableRegularFile() {
    const char* path = "/proc/sys/vm/drop_caches";
    struct stat info {};
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return {};
    }
    return path;
}

}  // namespace velmora::testing
