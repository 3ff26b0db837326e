// The command line of velmora-extract: its options, their checks, and the help text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/CheckOptions.h"
#include "cli/UsageError.h"
#include "core/ReportFormat.h"
#include "core/patterns.h"

namespace velmora::cli {

struct CommandLine {
    int searchType = DefaultSearchType;
    std::string customText;
    bool tidy = false;                  // --tidy: tidy links, numbers in E.164 form
    std::optional<std::string> region;  // --region: the country of phone numbers; else the locale's
    int extractDepth = 0;               // levels of compressed files and archives looked into
    ReportFormat format = ReportFormat::Text;
    bool formatGiven = false;  // -f named a format of the rows
    CheckCommand check;        // --check: the distinct links are checked and reported instead of the rows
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
    std::optional<std::string> completionsShell;  // "bash" or "zsh": print that shell's completion
};

// What the value of an option is, so that a shell can complete it.
enum class OptionValue { None, Text, SearchType, Format, File, LanguageFile, Jobs, ExtractDepth, Shell, Region };

// One option of the command line, as getopt reads it and the shell completions offer it.
struct OptionRow {
    const char* name;     // the long name, without "--"
    char letter;          // the short form's letter; 0 for a long option only
    OptionValue value;    // None: the option takes no value
    const char* summary;  // one line for the completion's list; nullptr: hidden from the completions
    bool standsAlone;     // the command line means nothing else (--help, --version)
    int code = 0;         // what getopt returns for it, when another unit reads it; 0: its own code
};

// Every option velmora-extract takes, in the order of its help text.
std::span<const OptionRow> CommandLineOptions();

// Reads argv. Throws UsageError when an option or its value is wrong, or neither a path nor a file
// list is named.
CommandLine ParseCommandLine(int argc, char** argv);

std::string HelpText();

}  // namespace velmora::cli
