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
            throw WriteError(written < 0 ? errno : ENOSPC);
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

// In a folder with the sticky bit (/tmp) only a file's owner, the folder's owner or root may remove
// or replace a file: the rename at the end would fail after all the work, so it is tried now.
bool MayReplace(const std::string& resolved, const struct stat& target) {
    const std::string folder = FolderOf(resolved);
    struct stat info {};
    if (stat(folder.empty() ? "." : folder.c_str(), &info) != 0 || (info.st_mode & S_ISVTX) == 0) {
        return true;
    }
    const uid_t user = geteuid();
    return user == 0 || user == target.st_uid || user == info.st_uid;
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
    if (exists && !MayReplace(m_resolved, info)) {
        throw AppError(CannotCreate(target, EPERM));
    }
    CreateBeside(m_resolved, exists ? &info : nullptr);
}

// replaced: the file replaced, whose owner, group and permission bits the new file takes, or null
// for a new file, which gets what the umask leaves of 0666, as a file created in place would.
void ReplacingFile::CreateBeside(const std::string& resolved, const struct stat* replaced) {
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
    if (replaced == nullptr) {
        return;
    }
    // Only root may give a file away; anyone may give it a group of their own. What the OS refuses
    // leaves the new file the writer's, as a file written in place by another user would not be,
    // but as any editor that saves by renaming leaves it. The owner comes first, since a change of
    // owner clears the set-user-ID bit that the permission bits may carry.
    if (fchown(m_file.Get(), replaced->st_uid, replaced->st_gid) != 0) {
        (void)fchown(m_file.Get(), static_cast<uid_t>(-1), replaced->st_gid);
    }
    if (fchmod(m_file.Get(), replaced->st_mode & 07777) != 0) {
        const int error = errno;
        m_file.Close();
        unlink(m_temporary.c_str());
        m_temporary.clear();
        throw AppError(CannotCreate(m_target, error));
    }
}

bool ReplacingFile::Identity(dev_t& device, ino_t& inode) const {
    struct stat info {};
    if (!m_file.IsOpen() || fstat(m_file.Get(), &info) != 0) {
        return false;
    }
    device = info.st_dev;
    inode = info.st_ino;
    return true;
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
            throw WriteError(errno);
        }
        return;
    }
    // A file system that defers writing reports a failure only at the flush or the close; the
    // target must not be replaced by a file whose bytes are not all on disk.
    if (fsync(m_file.Get()) != 0 || !m_file.Close()) {
        throw WriteError(errno);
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
