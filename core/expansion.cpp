#include "core/expansion.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <unordered_set>
#include <utility>

#include "fileio/AppError.h"
#include "fileio/FileDescriptor.h"
#include "fileio/FileTests.h"
#include "fileio/LongPath.h"
#include "fileio/Paths.h"
#include "i18n/UnitMsgs.h"

namespace velmora {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

struct FolderIdentityHash {
    size_t operator()(const FileIdentity& identity) const {
        return std::hash<uint64_t>{}(static_cast<uint64_t>(identity.inode) * 0x9e3779b97f4a7c15u ^
                                     static_cast<uint64_t>(identity.device));
    }
};

struct FolderEntry {
    std::string name;
    bool isFolder;
    bool isRegularFile;  // as the listing tells, without following a link
    ino_t inode;         // as the listing tells
};

// A folder on the walk's stack: its entries, read whole when it was opened, and how far the walk has
// come through them. Its path, with the trailing "/", is the first pathLength bytes of the walk's path.
struct OpenFolder {
    FileDescriptor descriptor;  // its sub-folders are opened relative to it; closed while too many are open
    dev_t device = 0;
    std::vector<FolderEntry> entries;
    size_t next = 0;
    size_t pathLength = 0;
};

// Sub-folders are opened relative to their folder, so that the kernel never walks the whole path
// again; the deepest folders of the stack keep their descriptors, the ones above them are closed and
// opened again through their path if the walk comes back to them with a further sub-folder.
constexpr size_t kMostOpenFolders = 64;

// The depth-first walk below one folder, with an explicit stack, so that depth costs no call stack.
class FolderWalk {
public:
    FolderWalk(std::string prefix, std::vector<FoundFile>& list, const std::vector<FileIdentity>& leftOut,
               std::string& errorSummary)
        : m_path(std::move(prefix)), m_list(list), m_leftOut(leftOut), m_errorSummary(errorSummary) {}

    // Throws AppError "Not enough memory to list folder ..." naming the folder it was at.
    void Run() {
        try {
            Walk();
        } catch (const std::bad_alloc&) {
            // What the walk holds goes first, so that the message itself finds memory.
            std::vector<OpenFolder>().swap(m_stack);
            decltype(m_listed)().swap(m_listed);
            throw AppError("Not enough memory to list folder \"" + FullPath(m_path) + "\"");
        }
    }

private:
    void Walk() {
        Enter(-1, m_path);
        if (!m_stack.empty()) {
            MarkFoldersAbove(m_stack.back().descriptor.Get());
        }
        while (!m_stack.empty()) {
            OpenFolder& folder = m_stack.back();
            if (folder.next == folder.entries.size()) {
                m_stack.pop_back();
                continue;
            }
            const FolderEntry& entry = folder.entries[folder.next++];
            m_path.resize(folder.pathLength);
            if (!entry.isFolder) {
                if (!IsLeftOut(folder.device, entry.inode)) {
                    m_list.push_back({m_path + entry.name, entry.isRegularFile});
                }
                continue;
            }
            const int parent = Descriptor(folder);
            m_path += entry.name;
            m_path += '/';
            if (parent >= 0) {
                Enter(parent, entry.name);
            }
        }
    }

    // The folder's descriptor, opened again through its path when it was closed; -1 with an error
    // line when that fails (the folder went away or changed since it was listed).
    int Descriptor(OpenFolder& folder) {
        if (!folder.descriptor.IsOpen()) {
            folder.descriptor = FileDescriptor(OpenPath(m_path, kFolderFlags));
            if (!folder.descriptor.IsOpen()) {
                ReportFolder(errno);
                folder.next = folder.entries.size();
            }
        }
        return folder.descriptor.Get();
    }

    // Opens the folder of m_path by its name in parent (by the whole path when parent is -1), lists
    // it and puts it on the stack, unless it was listed already.
    void Enter(int parent, const std::string& name) {
        FileDescriptor folder(parent < 0 ? OpenPath(name, kFolderFlags) : openat(parent, name.c_str(), kFolderFlags));
        struct stat info {};
        // Looking up "." needs the search permission that reaching any entry needs: a folder that can
        // be read but not searched names its entries, but none of them can be opened or tested.
        if (!folder.IsOpen() || fstatat(folder.Get(), ".", &info, 0) != 0) {
            ReportFolder(errno);
            return;
        }
        if (!m_listed.insert({info.st_dev, info.st_ino}).second) {
            return;  // listed already, by an earlier route or as a folder this one lies in
        }
        OpenFolder entered;
        entered.device = info.st_dev;
        entered.entries = ListEntries(folder.Get());
        entered.pathLength = m_path.size();
        entered.descriptor = std::move(folder);
        m_stack.push_back(std::move(entered));
        if (m_stack.size() > kMostOpenFolders) {
            m_stack[m_stack.size() - 1 - kMostOpenFolders].descriptor.Close();
        }
    }

    // The folders that the walked folder lies in count as listed: a link to one of them leads back
    // to where the walk already is, a cycle like a link to a folder inside (in /proc, every
    // process's "root" leads to "/", which would walk the whole file system from there).
    void MarkFoldersAbove(int folder) {
        FileDescriptor current(dup(folder));
        for (size_t level = 0; current.IsOpen() && level < kMostFoldersAbove; ++level) {
            FileDescriptor parent(openat(current.Get(), "..", kFolderFlags));
            struct stat info {};
            if (!parent.IsOpen() || fstat(parent.Get(), &info) != 0 ||
                !m_listed.insert({info.st_dev, info.st_ino}).second) {
                return;  // the root, whose ".." is itself, or a folder above that cannot be reached
            }
            current = std::move(parent);
        }
    }

    // The entries of an open folder, in the order the OS lists them. A listing that fails part-way
    // gives an error line, and the entries read before stay.
    std::vector<FolderEntry> ListEntries(int folder) {
        std::vector<FolderEntry> entries;
        const std::unique_ptr<DIR, DirCloser> dir(fdopendir(dup(folder)));
        if (!dir) {
            ReportFolder(errno);
            return entries;
        }
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(dir.get());
            if (entry == nullptr) {
                if (errno != 0) {
                    ReportFolder(errno);
                }
                return entries;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                // Only a link or a file system without types needs the extra look, following the link.
                struct stat info {};
                isFolder = fstatat(folder, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
            }
            entries.push_back({std::string(name), isFolder, entry->d_type == DT_REG, entry->d_ino});
        }
    }

    // The listing's inode of an entry with its folder's device: no further look at the file, which in
    // a tree of small files would cost as much as the walk.
    bool IsLeftOut(dev_t device, ino_t inode) const {
        return std::find(m_leftOut.begin(), m_leftOut.end(), FileIdentity{device, inode}) != m_leftOut.end();
    }

    void ReportFolder(int errorNumber) { m_errorSummary += FormatCannotOpenFolder(m_path, errorNumber) + ".\r\n"; }

    static constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    // Far more than any real file system has above a folder; a bound in case ".." never reaches a root.
    static constexpr size_t kMostFoldersAbove = 100000;

    std::string m_path;  // the folder being listed or entered, ending in "/"
    std::vector<FoundFile>& m_list;
    const std::vector<FileIdentity>& m_leftOut;
    std::string& m_errorSummary;
    std::vector<OpenFolder> m_stack;
    std::unordered_set<FileIdentity, FolderIdentityHash> m_listed;
};

}  // namespace

std::string CollectFolderFiles(const std::string& folder, std::vector<FoundFile>& list,
                               const std::vector<FileIdentity>& leftOut) {
    std::string errorSummary;
    if (folder.empty()) {
        return errorSummary;
    }
    // "dir", "dir/" and "dir//" list the same paths; the root keeps its one "/".
    std::string prefix = folder;
    while (prefix.size() > 1 && prefix.back() == '/') {
        prefix.pop_back();
    }
    if (prefix.back() != '/') {
        prefix += '/';
    }
    FolderWalk(std::move(prefix), list, leftOut, errorSummary).Run();
    return errorSummary;
}

namespace {

// The start of a language file's text, for an error message: the text may be a megabyte long, and a
// zero byte would end the message early wherever it is shown as a C string.
std::string QuotedTemplate(std::string_view templateText) {
    constexpr size_t kShown = 60;
    const std::string_view shown = templateText.substr(0, std::min(templateText.find('\0'), kShown));
    return std::string(shown) + (shown.size() < templateText.size() ? "..." : "");
}

}  // namespace

std::string FormatErrorLine(std::string_view templateText, std::string_view path) {
    std::string line;
    line.reserve(templateText.size() + path.size() + 2);
    bool pathUsed = false;
    for (size_t i = 0; i < templateText.size(); ++i) {
        if (templateText[i] != '%') {
            line += templateText[i];
            continue;
        }
        const char conversion = i + 1 < templateText.size() ? templateText[i + 1] : '\0';
        if (conversion == '%') {
            line += '%';
        } else if (conversion == 's' && !pathUsed) {
            line += path;
            pathUsed = true;
        } else {
            throw AppError("Cannot report \"" + std::string(path) + "\" as neither file nor folder: the text \"" +
                           QuotedTemplate(templateText) +
                           "\" of msgIsNotFileFolder may hold one \"%s\" for the path and \"%%\" for a percent sign, "
                           "but no other conversion");
        }
        ++i;
    }
    line += "\r\n";
    return line;
}

EntryExpansion::EntryExpansion(FileFn addFile, ErrorLineFn addErrorLine, std::vector<FileIdentity> leftOut)
    : m_addFile(std::move(addFile)), m_addErrorLine(std::move(addErrorLine)), m_leftOut(std::move(leftOut)) {}

void EntryExpansion::Add(const std::string& entry) {
    if (IsFile(entry)) {
        m_addFile(entry);
    } else if (IsFolder(entry)) {
        m_folders.push_back(entry);
    } else {
        m_addErrorLine(FormatErrorLine(Messages().msgIsNotFileFolder, entry));
    }
}

// A found file that its folder listed as a regular file is one; any other (a link, a file system
// without types) is tested. The test costs a walk of its whole path, which in a tree of thousands of
// small files is much of the time before the search can start. A found folder (one the walk met
// by a second route) is walked as an entry would be, after the ones kept before it.
void EntryExpansion::AddFound(const FoundFile& found) {
    if (found.listedAsRegular) {
        m_addFile(found.path);
    } else {
        Add(found.path);
    }
}

bool EntryExpansion::WalkNextFolder() {
    if (m_nextFolder == m_folders.size()) {
        return false;
    }
    const std::string folder = std::move(m_folders[m_nextFolder++]);
    std::vector<FoundFile> found;
    const std::string errorLines = CollectFolderFiles(folder, found, m_leftOut);
    for (const FoundFile& file : found) {
        AddFound(file);
    }
    if (!errorLines.empty()) {
        m_addErrorLine(errorLines);
    }
    return true;
}

std::string ExpandEntries(const std::vector<std::string>& entries, const std::string& pattern,
                          const AddResultRowFn& addResultRow) {
    std::string errorSummary;
    EntryExpansion expansion([&](const std::string& path) { addResultRow(path, pattern); },
                             [&errorSummary](const std::string& line) { errorSummary += line; });
    for (const std::string& entry : entries) {
        expansion.Add(entry);
    }
    while (expansion.WalkNextFolder()) {
    }
    return errorSummary;
}

DroppedFiles CollectDroppedFiles(const std::vector<std::string>& paths) {
    DroppedFiles dropped;
    // Each dropped path is expanded as a search's only entry would be, so a drop and a search give
    // the same files and the same error lines, and a folder's files stand at the folder's place.
    for (const std::string& path : paths) {
        dropped.errorSummary +=
            ExpandEntries({path}, std::string(),
                          [&dropped](const std::string& file, const std::string&) { dropped.files.push_back(file); });
    }
    return dropped;
}

}  // namespace velmora
