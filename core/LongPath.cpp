#include "core/LongPath.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "core/FileDescriptor.h"

namespace velmora {

namespace {

// The longest text the kernel takes as one path, its terminating zero byte not counted.
constexpr size_t kLongestPiece = PATH_MAX - 1;

// Opens the leading folders of a path too long for one call, piece by piece, and leaves in rest the
// part to open or test relative to folder (which stays closed, meaning the current folder, when the
// path fits as it is). False, with errno set, when a folder on the way cannot be opened.
bool OpenLeadingFolders(std::string_view path, FileDescriptor& folder, std::string& rest) {
    while (path.size() > kLongestPiece) {
        const size_t cut = path.rfind('/', kLongestPiece - 1);
        if (cut == std::string_view::npos) {
            errno = ENAMETOOLONG;  // one name longer than any path: no file system holds it
            return false;
        }
        const std::string piece(path.substr(0, cut == 0 ? 1 : cut));
        FileDescriptor next(
            openat(folder.IsOpen() ? folder.Get() : AT_FDCWD, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!next.IsOpen()) {
            return false;
        }
        folder = std::move(next);
        path.remove_prefix(cut + 1);
    }
    rest = path.empty() ? "." : std::string(path);
    return true;
}

}  // namespace

int OpenPath(const std::string& path, int flags) {
    if (path.size() <= kLongestPiece) {
        return open(path.c_str(), flags);
    }
    FileDescriptor folder;
    std::string rest;
    if (!OpenLeadingFolders(path, folder, rest)) {
        return -1;
    }
    const int descriptor = openat(folder.Get(), rest.c_str(), flags);
    const int error = errno;
    folder.Close();
    errno = error;
    return descriptor;
}

int StatPath(const std::string& path, struct stat& info) {
    if (path.size() <= kLongestPiece) {
        return stat(path.c_str(), &info);
    }
    FileDescriptor folder;
    std::string rest;
    if (!OpenLeadingFolders(path, folder, rest)) {
        return -1;
    }
    const int result = fstatat(folder.Get(), rest.c_str(), &info, 0);
    const int error = errno;
    folder.Close();
    errno = error;
    return result;
}

}  // namespace velmora
