// The command line of velmora-extract: its options, their checks, and the help text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/ReportFormat.h"

namespace velmora::cli {

struct CommandLine {
    int searchType = 3;  // "http://"
    std::string customText;
    int extractDepth = 0;  // levels of compressed files and archives looked into
    ReportFormat format = ReportFormat::Text;
    ReportOptions reportOptions;
    std::optional<std::string> outputFile;
    int jobs = 0;  // 0: one per core this process may run on
    std::optional<std::string> languageFile;
    std::vector<std::string> paths;
    std::optional<std::string> filesFrom;  // a list of more paths, searched after those in paths; "-": stdin
    bool nullSeparated = false;            // the list's entries end in NUL instead of LF
    bool mergeReports = false;             // paths are unique or hosts reports of batches, to be merged
    bool showHelp = false;
    bool showVersion = false;
};

// Thrown for a wrong command line; the text is the one-line reason.
struct UsageError {
    std::string reason;
};

// Reads argv. Throws UsageError when an option or its value is wrong, or neither a path nor a file
// list is named.
CommandLine ParseCommandLine(int argc, char** argv);

std::string HelpText();

}  // namespace velmora::cli
