// The rows of a run of velmora-extract, planned in batches as its entries come: the paths of the
// command line, then those of the file list, read as a stream, so that memory holds one batch
// whatever the list's length. The rows keep the order a search's expansion gives: every file entry
// in list order, then the files below each folder entry, folder by folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/FileList.h"
#include "core/PlannedRows.h"
#include "core/expansion.h"

namespace velmora::cli {

class RowFeed {
public:
    // errorLine receives each line of the error summary as it is found; the folder walks leave out
    // the files of leftOut. Throws AppError as FileListReader does when the list cannot be opened.
    RowFeed(const CommandLine& line, bool stdinOpen, std::vector<FileIdentity> leftOut,
            std::function<void(const std::string&)> errorLine);

    // Plans the next batch into rows (emptied first); false once nothing is left. A batch ends at a
    // bound on its size, or where the list's writer has nothing more for now, so that what came is
    // searched meanwhile. After a failure of the expansion (an error line that cannot be built, a
    // folder that memory ran out for) the rows found before it still come, and Failure() tells it.
    // Throws AppError as FileListReader does, and std::bad_alloc when memory runs out.
    bool Next(std::vector<PlannedRow>& rows);

    // The failure that ended the entries early, empty when none did.
    const std::string& Failure() const { return m_failure; }

private:
    bool Step(bool wait);
    // Runs a step of the expansion; its failure ends the entries.
    void Expand(const std::function<void()>& step);
    void TakeFiles(std::vector<PlannedRow>& rows);

    const std::vector<std::string>& m_paths;
    size_t m_nextPath = 0;
    std::optional<FileListReader> m_list;
    int m_extractDepth;
    std::vector<std::string> m_files;  // found and not yet planned
    EntryExpansion m_expansion;
    std::string m_entry;
    std::string m_failure;
    bool m_done = false;
};

}  // namespace velmora::cli
