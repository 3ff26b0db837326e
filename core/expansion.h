// Turns the files and folders a user names into files: the file and folder tests, the depth-first
// folder listing, the expansion of a search's entries into rows, and the error summary.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/FileTests.h"

namespace velmora {

// A file that a folder walk found: its path, and whether the listing showed a regular file (not a
// link), which needs no further test.
struct FoundFile {
    std::string path;
    bool listedAsRegular = false;
};

// A file by device and inode, as the OS tells it whatever path leads there.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Appends to list every entry that is not a folder in folder and in all folders below it, depth
// first, in the order the OS lists entries (dot-files included, "." and ".." skipped, symlinked
// folders entered), except the files of leftOut (a program's own output, which must never be read
// as it is written). Each folder (device and inode) is listed once, by the first route met: this
// ends link cycles and keeps trees reachable by many routes finite. Paths are folder + "/" (unless
// it already ends in "/") + name. Returns the error lines, "Cannot open folder "<full path>".
// <reason>." with CR LF, of the folders that cannot be listed or searched, or whose listing fails
// part-way. Throws AppError "Not enough memory to list folder ..." when memory runs out.
std::string CollectFolderFiles(const std::string& folder, std::vector<FoundFile>& list,
                               const std::vector<FileIdentity>& leftOut = {});

// One line of the error summary: template with its "%s" (at most one) replaced by path and "%%" by
// "%", then CR LF. The template comes from a language file, so it never reaches printf. Throws AppError when
// it asks for any other conversion.
std::string FormatErrorLine(std::string_view templateText, std::string_view path);

// Receives each file that an expansion finds, with the search's pattern (AddResultRow).
using AddResultRowFn = std::function<void(const std::string& path, const std::string& pattern)>;

// Expands a search's entries one at a time, as they come: a file entry gives its file at once, a
// folder entry is kept and walked when Finish comes, so that every file entry comes before the files
// below any folder entry, as ExpandEntries orders them. Memory holds the folder entries, never the
// file entries, so a list of any length can be expanded while it is read.
class EntryExpansion {
public:
    using FileFn = std::function<void(const std::string& path)>;
    using ErrorLineFn = std::function<void(const std::string& line)>;

    // addFile receives each file found, addErrorLine each line of the ErrorSummary; the walks leave
    // out the files of leftOut (see CollectFolderFiles).
    EntryExpansion(FileFn addFile, ErrorLineFn addErrorLine, std::vector<FileIdentity> leftOut = {});

    // Throws AppError when the entry is neither file nor folder and its error line cannot be built.
    void Add(const std::string& entry);

    // Walks the next folder entry kept and gives its files; false once none is left. Throws AppError
    // as Add does, or "Not enough memory to list folder ..." as CollectFolderFiles does; the files
    // given before stay given.
    bool WalkNextFolder();

private:
    void AddFound(const FoundFile& found);

    FileFn m_addFile;
    ErrorLineFn m_addErrorLine;
    std::vector<FileIdentity> m_leftOut;
    std::vector<std::string> m_folders;
    size_t m_nextFolder = 0;
};

// Expands a search's entries: file entries become rows first, in list order, then the files below
// each folder entry, folder by folder. Returns the ErrorSummary: one error line (from the message
// table's msgIsNotFileFolder) per entry or found path that is neither file nor folder, and the lines
// of the folders that cannot be listed. Throws AppError when an error line cannot be built or memory
// runs out while a folder is listed; the rows added before stay.
std::string ExpandEntries(const std::vector<std::string>& entries, const std::string& pattern,
                          const AddResultRowFn& addResultRow);

// What a drop on the main window yields: the files found, each folder's files at the folder's place,
// and the ErrorSummary, as ExpandEntries gives them.
struct DroppedFiles {
    std::vector<std::string> files;
    std::string errorSummary;
};

// Tests and expands dropped paths in drop order, each as a search's only entry. Throws AppError as
// ExpandEntries does.
DroppedFiles CollectDroppedFiles(const std::vector<std::string>& paths);

}  // namespace velmora
