#include "core/expansion.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/AppError.h"
#include "core/LongPath.h"
#include "i18n/UnitMsgs.h"

namespace velmora {

bool IsFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && StatPath(path, info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && StatPath(path, info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

struct FolderIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderIdentity&) const = default;
};

struct FolderEntry {
    std::string name;
    bool isFolder;
};

// The entries of one folder in the order the OS lists them. The folder is closed before any
// sub-folder is opened, so a deep tree never holds more than one descriptor. Empty when the
// folder cannot be read or stands on the descent path already.
std::vector<FolderEntry> ListFolder(const std::string& prefix, std::vector<FolderIdentity>& descent, bool& entered) {
    entered = false;
    std::vector<FolderEntry> entries;
    // Opened through OpenPath, so that a tree nested deeper than PATH_MAX is still listed.
    const int descriptor = OpenPath(prefix, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::unique_ptr<DIR, DirCloser> dir(descriptor < 0 ? nullptr : fdopendir(descriptor));
    if (!dir) {
        if (descriptor >= 0) {
            close(descriptor);
        }
        return entries;
    }
    struct stat info {};
    if (fstat(dirfd(dir.get()), &info) != 0) {
        return entries;
    }
    const FolderIdentity identity{info.st_dev, info.st_ino};
    for (const FolderIdentity& onPath : descent) {
        if (onPath == identity) {
            return entries;  // a link back to a folder we are inside: entering it would never end
        }
    }
    descent.push_back(identity);
    entered = true;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // Only a link or a file system without types needs the extra look, following the link.
            isFolder = IsFolder(prefix + std::string(name));
        }
        entries.push_back({std::string(name), isFolder});
    }
    return entries;
}

void CollectBelow(const std::string& prefix, std::vector<std::string>& list, std::vector<FolderIdentity>& descent) {
    bool entered = false;
    const std::vector<FolderEntry> entries = ListFolder(prefix, descent, entered);
    for (const FolderEntry& entry : entries) {
        if (entry.isFolder) {
            CollectBelow(prefix + entry.name + "/", list, descent);
        } else {
            list.push_back(prefix + entry.name);
        }
    }
    if (entered) {
        descent.pop_back();
    }
}

}  // namespace

void CollectFolderFiles(const std::string& folder, std::vector<std::string>& list) {
    if (folder.empty()) {
        return;
    }
    // "dir", "dir/" and "dir//" list the same paths; the root keeps its one "/".
    std::string prefix = folder;
    while (prefix.size() > 1 && prefix.back() == '/') {
        prefix.pop_back();
    }
    if (prefix.back() != '/') {
        prefix += '/';
    }
    std::vector<FolderIdentity> descent;
    CollectBelow(prefix, list, descent);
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

std::string ExpandEntries(const std::vector<std::string>& entries, const std::string& pattern,
                          const AddResultRowFn& addResultRow) {
    std::string errorSummary;
    // Found files join the back of the work list, so every entry is handled before any found file;
    // each found file is tested again when its turn comes, since it may have gone in the meantime.
    std::vector<std::string> work(entries);
    for (size_t index = 0; index < work.size(); ++index) {
        const std::string path = std::move(work[index]);
        if (IsFile(path)) {
            addResultRow(path, pattern);
        } else if (IsFolder(path)) {
            CollectFolderFiles(path, work);
        } else {
            errorSummary += FormatErrorLine(Messages().msgIsNotFileFolder, path);
        }
    }
    return errorSummary;
}

DroppedFiles CollectDroppedFiles(const std::vector<std::string>& paths) {
    DroppedFiles dropped;
    for (const std::string& path : paths) {
        if (IsFile(path)) {
            dropped.files.push_back(path);
        } else if (IsFolder(path)) {
            CollectFolderFiles(path, dropped.files);
        } else {
            dropped.errorSummary += FormatErrorLine(Messages().msgIsNotFileFolder, path);
        }
    }
    return dropped;
}

}  // namespace velmora
