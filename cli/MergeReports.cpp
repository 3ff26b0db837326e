#include "cli/MergeReports.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/CountedReportMerge.h"
#include "fileio/AppError.h"
#include "fileio/FileDescriptor.h"
#include "fileio/FileWrite.h"

namespace velmora::cli {

namespace {

// Feeds everything the descriptor gives, block by block, to the merger: a report is never held whole.
void FeedToEnd(int descriptor, const std::string& path, CountedReportMerger& merger) {
    char block[1 << 16];
    for (;;) {
        const ssize_t got = read(descriptor, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw AppError(FormatCannotOpen(path, errno));
        }
        if (got == 0) {
            return;
        }
        merger.Feed(std::string_view(block, static_cast<size_t>(got)));
    }
}

void MergeReport(const std::string& path, CountedReportMerger& merger) {
    if (path == "-") {
        merger.BeginReport("standard input");
        FeedToEnd(STDIN_FILENO, path, merger);
    } else {
        // A plain blocking open: a report may well come through a FIFO, such as a shell's <(ssh ...).
        const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.IsOpen()) {
            throw AppError(FormatCannotOpen(path, errno));
        }
        merger.BeginReport("\"" + path + "\"");
        FeedToEnd(file.Get(), path, merger);
    }
    merger.EndReport();
}

}  // namespace

void MergeReports(const std::vector<std::string>& reports, const std::optional<std::string>& outputFile) {
    CountedReportMerger merger;
    for (const std::string& path : reports) {
        MergeReport(path, merger);
    }
    std::string merged;
    merger.AppendReport(merged, {});
    if (outputFile) {
        WriteFileText(merged, *outputFile, SpecialTarget::WriteInto);
    } else {
        WriteAllBytes(STDOUT_FILENO, merged);
    }
}

}  // namespace velmora::cli
