// The file and folder tests of paths the user names or a folder listing gives.
#pragma once

#include <string>

namespace velmora {

// True when path exists and, following symlinks, is a regular file. FIFOs, sockets, devices and
// dangling links are neither file nor folder. False for empty text.
bool IsFile(const std::string& path);

// True when path exists and, following symlinks, is a directory. False for empty text.
bool IsFolder(const std::string& path);

}  // namespace velmora
