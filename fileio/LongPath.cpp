#include "fileio/LongPath.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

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

}  // namespace

// The folders one long path led through: each piece's end in m_path (the folder the path lies in)
// with the descriptor of the folder there. The deepest pieces stay open; those above them are closed.
struct LongPathFolders::State {
    struct Piece {
        size_t end;
        FileDescriptor folder;
    };
    std::string path;
    std::vector<Piece> pieces;
};

namespace {

thread_local LongPathFolders::State* t_folders = nullptr;

// As many as a folder walk keeps open.
constexpr size_t kMostOpenPieces = 64;

// How many bytes of a and b agree from the front.
size_t CommonLength(std::string_view a, std::string_view b) {
    const auto mismatch =
        std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())), b.begin());
    return static_cast<size_t>(mismatch.first - a.begin());
}

// The folder of a long path, reached from the deepest open piece of the last one that it shares,
// walked further in pieces that each fit, every one of them kept; -1 with errno set when a folder
// on the way cannot be opened.
int ReachFolder(LongPathFolders::State& state, std::string_view folder) {
    const size_t common = CommonLength(folder, state.path);
    auto& pieces = state.pieces;
    while (!pieces.empty() && (!pieces.back().folder.IsOpen() || pieces.back().end > common ||
                               (pieces.back().end < folder.size() && folder[pieces.back().end] != '/'))) {
        pieces.pop_back();
    }
    state.path.assign(folder.substr(0, pieces.empty() ? 0 : pieces.back().end));
    while (state.path.size() < folder.size()) {
        const size_t from = pieces.empty() ? 0 : state.path.size() + 1;
        std::string_view rest = folder.substr(from);
        if (rest.size() > kLongestPiece) {
            const size_t cut = rest.rfind('/', kLongestPiece - 1);
            if (cut == std::string_view::npos || cut == 0) {
                errno = ENAMETOOLONG;  // one name longer than any path: no file system holds it
                return -1;
            }
            rest = rest.substr(0, cut);
        }
        const std::string piece(rest);
        FileDescriptor next(openat(pieces.empty() ? AT_FDCWD : pieces.back().folder.Get(), piece.c_str(),
                                   O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!next.IsOpen()) {
            return -1;
        }
        state.path.assign(folder.substr(0, from + rest.size()));
        pieces.push_back({state.path.size(), std::move(next)});
        if (pieces.size() > kMostOpenPieces) {
            pieces[pieces.size() - 1 - kMostOpenPieces].folder.Close();
        }
    }
    return pieces.back().folder.Get();
}

// Runs call(folder, name), an *at() system call, for a path of any length: against the current
// folder when the path fits, otherwise against the folder its leading pieces reach.
template <class AtCall>
int CallAtAnyLength(const std::string& path, AtCall call) {
    if (path.size() <= kLongestPiece) {
        return call(AT_FDCWD, path.c_str());
    }
    const size_t slash = path.rfind('/');
    if (t_folders != nullptr && slash != std::string::npos && slash > 0 && slash + 1 < path.size() &&
        path.size() - slash <= kLongestPiece) {
        const int folder = ReachFolder(*t_folders, std::string_view(path).substr(0, slash));
        return folder < 0 ? -1 : call(folder, path.c_str() + slash + 1);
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

LongPathFolders::LongPathFolders() : m_state(std::make_unique<State>()), m_outer(t_folders) {
    t_folders = m_state.get();
}

LongPathFolders::~LongPathFolders() {
    t_folders = m_outer;
}

int OpenPath(const std::string& path, int flags) {
    return CallAtAnyLength(path, [flags](int folder, const char* name) { return openat(folder, name, flags); });
}

int StatPath(const std::string& path, struct stat& info) {
    return CallAtAnyLength(path, [&info](int folder, const char* name) { return fstatat(folder, name, &info, 0); });
}

}  // namespace velmora
