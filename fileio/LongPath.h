// Opening and testing paths of any length. The kernel refuses a path of PATH_MAX bytes or more,
// although folders can be nested deeper than that; such a path is walked in pieces that each fit,
// every piece opened relative to the folder the piece before it reached.
#pragma once

#include <sys/stat.h>

#include <string>

namespace velmora {

// open(path, flags) for a path of any length. Returns the descriptor, or -1 with errno set.
int OpenPath(const std::string& path, int flags);

// stat(path, info), following symlinks, for a path of any length. Returns 0, or -1 with errno set.
int StatPath(const std::string& path, struct stat& info);

}  // namespace velmora
