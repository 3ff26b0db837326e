/*
 * Feeds the reports one after another into a single merger and writes the result in one go at the
 * end.
 */
#include "cli/MergeReports.h"

#include <unistd.h>

#include "cli/InputBlocks.h"
#include "core/CountedReportMerge.h"
#include "fileio/FileWrite.h"

namespace velmora::cli {

void MergeReports(const std::vector<std::string>& reports, const std::optional<std::string>& outputFile) {
    CountedReportMerger merger;
    for (const std::string& path : reports) {
        merger.BeginReport(path == "-" ? "standard input" : "\"" + path + "\"");
        // Blocks are cut at any byte, so a line of the report may be spread over two Feed calls.
        ReadInputBlocks(path, [&merger](std::string_view block) { merger.Feed(block); });
        merger.EndReport();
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
