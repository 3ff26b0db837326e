#include "fileio/LongPath.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "fileio/FileDescriptor.h"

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

// Runs call(folder, name), an *at() system call, for a path of any length: against the current
// folder when the path fits, otherwise against the folder its leading pieces reach.
template <class AtCall>
int CallAtAnyLength(const std::string& path, AtCall call) {
    if (path.size() <= kLongestPiece) {
        return call(AT_FDCWD, path.c_str());
    }
    FileDescriptor folder;
    std::string rest;
    if (!OpenLeadingFolders(path, folder, rest)) {
        return -1;
    }
    const int result = call(folder.Get(), rest.c_str());
    const int error = errno;  // closing the folder must not change what the call reported
    folder.Close();
    errno = error;
    return result;
}

}  // namespace

int OpenPath(const std::string& path, int flags) {
    return CallAtAnyLength(path, [flags](int folder, const char* name) { return openat(folder, name, flags); });
}

int StatPath(const std::string& path, struct stat& info) {
    return CallAtAnyLength(path, [&info](int folder, const char* name) { return fstatat(folder, name, &info, 0); });
}

}  // namespace velmora
