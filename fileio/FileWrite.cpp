#include "fileio/FileWrite.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <vector>

#include "fileio/AppError.h"
#include "fileio/Paths.h"

namespace velmora {

namespace {

// The OS's description of an error as one clause: no trailing blanks, line breaks or full stops.
std::string ErrorReason(int errorNumber) {
    std::string reason = SystemErrorText(errorNumber);
    while (!reason.empty() &&
           (reason.back() == ' ' || reason.back() == '\r' || reason.back() == '\n' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason;
}

}  // namespace

void WriteAllBytes(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw AppError("Stream write error");
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

namespace {

std::string CannotCreate(const std::string& target, int errorNumber) {
    return "Cannot create file \"" + FullPath(target) + "\". " + ErrorReason(errorNumber);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows the target while it is a symlink, so that the rename replaces the file the link points to
// rather than the link. Returns false with errno set (ELOOP, ...) when that cannot be done.
bool ResolveLinks(std::string& path) {
    constexpr int kMostLinks = 40;  // as the kernel allows on one path
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return true;  // a missing target is created where it is named
        }
        std::vector<char> link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 2);
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length < 0) {
            return false;
        }
        const std::string destination(link.data(), static_cast<size_t>(length));
        path = destination.starts_with('/') ? destination : FolderOf(path) + destination;
    }
    errno = ELOOP;
    return false;
}

// A name no other writer picks: the temporary files of two programs writing one target at the same
// time must never be the same file.
std::string TemporaryName(const std::string& resolved) {
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != sizeof random) {
        static std::atomic<uint64_t> counter{0};
        random = (static_cast<uint64_t>(getpid()) << 32) ^ ++counter ^ static_cast<uint64_t>(time(nullptr));
    }
    // A dot-file, so that a folder listing does not show it while it is written; the name is cut so
    // that it stays within the length a file system allows for one name.
    constexpr size_t kLongestKept = 200;
    const size_t slash = resolved.rfind('/');
    const std::string name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016" PRIx64, random);
    return FolderOf(resolved) + "." + name.substr(0, kLongestKept) + suffix;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& target, SpecialTarget special) : m_target(target), m_resolved(target) {
    if (target.empty()) {
        throw AppError(CannotCreate(target, ENOENT));
    }
    // The kernel follows the links here, those in /proc/self/fd included, whose text names no file.
    struct stat info {};
    const bool exists = stat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) {
        throw AppError(CannotCreate(target, errno));
    }
    if (exists && S_ISDIR(info.st_mode)) {
        throw AppError(CannotCreate(target, EISDIR));
    }
    if (exists && !S_ISREG(info.st_mode)) {
        if (special == SpecialTarget::Refuse) {
            throw AppError("Cannot create file \"" + FullPath(target) + "\". Not a regular file");
        }
        m_file = FileDescriptor(open(target.c_str(), O_WRONLY | O_CLOEXEC));
        if (!m_file.IsOpen()) {
            throw AppError(CannotCreate(target, errno));
        }
        return;
    }
    if (!ResolveLinks(m_resolved)) {
        throw AppError(CannotCreate(target, errno));
    }
    CreateBeside(m_resolved, exists ? static_cast<int>(info.st_mode & 07777) : -1);
}

// keptMode: the permission bits of the file replaced, or -1 for a new file, which gets what the
// umask leaves of 0666, as a file created in place would.
void ReplacingFile::CreateBeside(const std::string& resolved, int keptMode) {
    constexpr int kTries = 100;
    for (int attempt = 0; attempt < kTries && !m_file.IsOpen(); ++attempt) {
        m_temporary = TemporaryName(resolved);
        m_file = FileDescriptor(open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!m_file.IsOpen() && errno != EEXIST) {
            break;
        }
    }
    if (!m_file.IsOpen()) {
        const int error = errno;
        m_temporary.clear();
        throw AppError(CannotCreate(m_target, error));
    }
    if (keptMode >= 0 && fchmod(m_file.Get(), static_cast<mode_t>(keptMode)) != 0) {
        const int error = errno;
        m_file.Close();
        unlink(m_temporary.c_str());
        m_temporary.clear();
        throw AppError(CannotCreate(m_target, error));
    }
}

ReplacingFile::~ReplacingFile() {
    if (!m_temporary.empty()) {
        m_file.Close();
        unlink(m_temporary.c_str());
    }
}

void ReplacingFile::Write(std::string_view bytes) {
    WriteAllBytes(m_file.Get(), bytes);
}

void ReplacingFile::Commit() {
    if (m_temporary.empty()) {
        if (!m_file.Close()) {
            throw AppError("Stream write error");
        }
        return;
    }
    // A file system that defers writing reports a failure only at the flush or the close; the
    // target must not be replaced by a file whose bytes are not all on disk.
    if (fsync(m_file.Get()) != 0 || !m_file.Close()) {
        throw AppError("Stream write error");
    }
    if (rename(m_temporary.c_str(), m_resolved.c_str()) != 0) {
        throw AppError(CannotCreate(m_target, errno));
    }
    m_temporary.clear();
    // The rename itself is on disk only once the folder is; a failure here loses nothing written.
    const std::string folder = FolderOf(m_resolved);
    FileDescriptor folderFile(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFile.IsOpen()) {
        fsync(folderFile.Get());
    }
}

void WriteFileText(std::string_view bytes, const std::string& fileName, SpecialTarget special) {
    ReplacingFile file(fileName, special);
    file.Write(bytes);
    file.Commit();
}

}  // namespace velmora
