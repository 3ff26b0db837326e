#include "cli/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "core/patterns.h"

namespace velmora::cli {

namespace {

constexpr int kMaxJobs = 1024;
constexpr int kMaxExtractDepth = 100;

enum LongOnly { kLanguage = 256, kHelp, kVersion, kFilesFrom, kNoHeader, kColumn, kMergeUnique };

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Parses a whole decimal number in [low, high]; anything else (signs, blanks, trailing text) is refused.
std::optional<int> ParseNumber(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high ||
        text.front() == '-') {
        return std::nullopt;
    }
    return value;
}

// "'Custom Link' and 'Custom Text'": the types that take --text, quoted.
std::string CustomTypeNames() {
    std::vector<std::string> names;
    for (const SearchTypeRow& type : SearchTypeTable) {
        if (type.kind == SearchKind::CustomText) {
            names.push_back("'" + std::string(type.text) + "'");
        }
    }
    std::string joined;
    for (size_t index = 0; index < names.size(); ++index) {
        joined += index == 0 ? "" : index + 1 == names.size() ? " and " : ", ";
        joined += names[index];
    }
    return joined;
}

int ParseSearchType(std::string_view text) {
    if (const std::optional<int> index = ParseNumber(text, 0, SearchTypeCount - 1)) {
        return *index;
    }
    const auto& texts = SearchTypeTexts();
    for (int index = 0; index < SearchTypeCount; ++index) {
        if (EqualIgnoringCase(text, texts[index])) {
            return index;
        }
    }
    throw UsageError{"unknown search type '" + std::string(text) + "'"};
}

ReportFormat ParseFormat(std::string_view text) {
    std::string names;
    const auto formats = ReportFormats();
    for (size_t index = 0; index < formats.size(); ++index) {
        if (text == formats[index].name) {
            return formats[index].format;
        }
        names += index == 0 ? "" : index + 1 == formats.size() ? " or " : ", ";
        names += formats[index].name;
    }
    throw UsageError{"unknown format '" + std::string(text) + "' (" + names + ")"};
}

// The --format lines of the help text: each name, then its description, lined up below "what to write".
std::string FormatHelp() {
    const std::string descriptionColumn(34, ' ');
    std::string help;
    for (const ReportFormatInfo& info : ReportFormats()) {
        std::string line = std::string(25, ' ') + std::string(info.name);
        line.resize(std::max(line.size() + 1, descriptionColumn.size()), ' ');
        for (const char c : info.help) {
            line += c;
            if (c == '\n') {
                line += descriptionColumn;
            }
        }
        help += line + "\n";
    }
    return help;
}

// The reason for an option that getopt refused, naming it as typed: an unknown short option by its
// letter, a long one by its word. A known long option given a value it does not take ("--help=1")
// comes back with its own code in optopt, which is no letter to show.
std::string RefusedOptionReason(std::string_view word) {
    if (word.starts_with("--")) {
        const size_t equals = word.find('=');
        const std::string name(word.substr(0, equals));
        if (optopt != 0 && equals != std::string_view::npos) {
            return "option '" + name + "' takes no value";
        }
        return "unknown option '" + name + "'";
    }
    return "unknown option '" + std::string{'-', static_cast<char>(optopt)} + "'";
}

// The options that --merge-unique goes with: where to write, and those that need no search.
bool IsMergeOption(int option) {
    return option == 'o' || option == kMergeUnique || option == kHelp || option == kVersion || option == ':' ||
           option == '?';
}

// An option as the help text names it: its long form, or its letter when it has none.
std::string OptionName(int option, const struct option* options) {
    for (; options->name != nullptr; ++options) {
        if (options->val == option) {
            return "--" + std::string(options->name);
        }
    }
    return "-" + std::string(1, static_cast<char>(option));
}

// A merge reads reports, not files to search: an option of a search would be silently ignored.
void CheckMergeLine(const CommandLine& line, const std::string& searchOption) {
    if (!searchOption.empty()) {
        throw UsageError{"--merge-unique takes no " + searchOption + ": it reads reports, not files to search"};
    }
    if (line.paths.empty()) {
        throw UsageError{"--merge-unique needs the reports to merge ('-': standard input)"};
    }
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
    static const option kOptions[] = {
        {"type", required_argument, nullptr, 't'},
        {"text", required_argument, nullptr, 'x'},
        {"format", required_argument, nullptr, 'f'},
        {"output", required_argument, nullptr, 'o'},
        {"jobs", required_argument, nullptr, 'j'},
        {"extract-depth", required_argument, nullptr, 'd'},
        {"language", required_argument, nullptr, kLanguage},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {"files-from", required_argument, nullptr, kFilesFrom},
        {"null", no_argument, nullptr, '0'},
        {"no-header", no_argument, nullptr, kNoHeader},
        {"with-filename", no_argument, nullptr, 'H'},
        {"line-number", no_argument, nullptr, 'n'},
        {"column", no_argument, nullptr, kColumn},
        {"byte-offset", no_argument, nullptr, 'b'},
        {"merge-unique", no_argument, nullptr, kMergeUnique},
        {nullptr, 0, nullptr, 0},
    };
    CommandLine line;
    bool haveText = false;
    std::string searchOption;  // the first option given that only a search takes
    opterr = 0;                // the reasons are worded here, on one line
    optind = 1;
    for (;;) {
        const int option = getopt_long(argc, argv, ":t:x:f:o:j:0d:Hnb", kOptions, nullptr);
        if (option == -1) {
            break;
        }
        if (searchOption.empty() && !IsMergeOption(option)) {
            searchOption = OptionName(option, kOptions);
        }
        switch (option) {
            case 't':
                line.searchType = ParseSearchType(optarg);
                break;
            case 'x':
                line.customText = optarg;
                haveText = true;
                break;
            case 'f':
                line.format = ParseFormat(optarg);
                break;
            case 'o':
                if (*optarg == '\0') {
                    throw UsageError{"the output file name is empty"};
                }
                line.outputFile = optarg;
                break;
            case 'j':
                if (const std::optional<int> jobs = ParseNumber(optarg, 1, kMaxJobs)) {
                    line.jobs = *jobs;
                } else {
                    throw UsageError{"--jobs needs a number from 1 to " + std::to_string(kMaxJobs) + ", not '" +
                                     optarg + "'"};
                }
                break;
            case 'd':
                if (const std::optional<int> depth = ParseNumber(optarg, 0, kMaxExtractDepth)) {
                    line.extractDepth = *depth;
                } else {
                    throw UsageError{"--extract-depth needs a number from 0 to " + std::to_string(kMaxExtractDepth) +
                                     ", not '" + optarg + "'"};
                }
                break;
            case kLanguage:
                line.languageFile = optarg;
                break;
            case kFilesFrom:
                if (*optarg == '\0') {
                    throw UsageError{"the file list name is empty"};
                }
                line.filesFrom = optarg;
                break;
            case '0':
                line.nullSeparated = true;
                break;
            case kNoHeader:
                line.reportOptions.csvHeader = false;
                break;
            case 'H':
                line.reportOptions.withFilename = true;
                break;
            case 'n':
                line.reportOptions.lineNumber = true;
                break;
            case kColumn:
                line.reportOptions.column = true;
                break;
            case 'b':
                line.reportOptions.byteOffset = true;
                break;
            case kMergeUnique:
                line.mergeReports = true;
                break;
            case kHelp:
                line.showHelp = true;
                break;
            case kVersion:
                line.showVersion = true;
                break;
            case ':':
                throw UsageError{"option '" + std::string(argv[optind - 1]) + "' needs a value"};
            default:
                throw UsageError{RefusedOptionReason(argv[optind - 1])};
        }
    }
    if (line.showHelp || line.showVersion) {
        return line;
    }
    for (int index = optind; index < argc; ++index) {
        line.paths.emplace_back(argv[index]);
    }
    if (line.mergeReports) {
        CheckMergeLine(line, searchOption);
        return line;
    }
    if (line.paths.empty() && !line.filesFrom) {
        throw UsageError{"no file or folder named"};
    }
    if (line.nullSeparated && !line.filesFrom) {
        throw UsageError{"--null counts only with --files-from"};
    }
    if (!line.reportOptions.csvHeader && line.format != ReportFormat::Csv) {
        throw UsageError{"--no-header counts only for the format 'csv'"};
    }
    const ReportOptions& options = line.reportOptions;
    if ((options.withFilename || options.lineNumber || options.column || options.byteOffset) &&
        line.format != ReportFormat::Matches) {
        throw UsageError{
            "--with-filename, --line-number, --column and --byte-offset count only for the format "
            "'matches'"};
    }
    const bool custom = IsCustomSearchType(line.searchType);
    if (custom && !haveText) {
        throw UsageError{"the search type '" + std::string(SearchTypeTexts()[line.searchType]) + "' needs --text TEXT"};
    }
    if (!custom && haveText) {
        throw UsageError{"--text counts only for the types " + CustomTypeNames()};
    }
    return line;
}

std::string HelpText() {
    std::string types;
    for (const std::string_view type : SearchTypeTexts()) {
        types += types.empty() ? "" : ", ";
        types += type;
    }
    return "Usage: velmora-extract [OPTIONS] PATH...\n"
           "  or:  velmora-extract --merge-unique [-o FILE] REPORT...\n"
           "Searches every named file, and every file below every named folder, and reports the matches.\n"
           "\n"
           "  -t, --type TYPE      what to look for, letter case ignored, or its number 0-" +
           std::to_string(SearchTypeCount - 1) +
           ":\n"
           "                       " +
           types +
           "\n"
           "                       (default http://)\n"
           "  -x, --text TEXT      the literal text that " +
           CustomTypeNames() +
           " look for\n"
           "  -f, --format FORMAT  what to write:\n" +
           FormatHelp() +
           "      --no-header      leave out the CSV report's first line, so that reports concatenate\n"
           "  -H, --with-filename  with -f matches: the file's path before each match, then ':'\n"
           "  -n, --line-number    with -f matches: the match's line (1 + the LF bytes before it), ':'\n"
           "      --column         with -f matches: its column (1 + the bytes since the last LF), ':'\n"
           "  -b, --byte-offset    with -f matches: its offset in the text searched (from 0), ':'\n"
           "                       (in the order path:line:column:offset:match; at an extract depth the\n"
           "                       text searched is the decoded one)\n"
           "  -o, --output FILE    write the report to FILE instead of standard output\n"
           "  -j, --jobs N         how many files are searched at once (default: one per core); a\n"
           "                       file of 16 MB or more is cut into parts that all of them search;\n"
           "                       the output is the same whatever N is\n"
           "  -d, --extract-depth N  how many levels of compressed files and archives to look into,\n"
           "                       0-100 (default 0: every file as raw bytes); an archive member's\n"
           "                       row reads ARCHIVE!/MEMBER\n"
           "      --files-from FILE\n"
           "                       search also the paths listed in FILE ('-': standard input), one a\n"
           "                       line, each as if named on the command line, after those named there\n"
           "  -0, --null           the entries of the --files-from list end in a NUL byte, not a line end\n"
           "      --merge-unique   merge the 'unique' or 'hosts' reports of batches of files, given in\n"
           "                       batch order ('-': standard input, where they may follow each other),\n"
           "                       into the report of one run over all the files\n"
           "      --language FILE  apply a language file first (the status words of the report); a bare\n"
           "                       name not found in the current folder is taken from the language\n"
           "                       files that came with the program (e.g. --language deutsch.lng)\n"
           "      --help           show this help and exit\n"
           "      --version        show the version and exit\n"
           "\n"
           "Files named come first, in the order given, then the files below each folder named, depth first.\n"
           "Exit status: 0 when all went well, 1 when a path, a folder or a file failed, 2 for a wrong\n"
           "command line or an output file that cannot be created (found before anything is searched);\n"
           "with --merge-unique, 2 also for a report that cannot be read or holds a line that is no\n"
           "report line (the message names file and line), and nothing is written.\n"
           "\n"
           "Examples:\n"
           "  velmora-extract -f unique ~/site          each distinct link once, with its counts\n"
           "  velmora-extract -f jsonl -o rows.jsonl ~/site\n"
           "  velmora-extract -f matches -H -n --column -b ~/site   where each link stands\n"
           "  find ~/site -name '*.html' -print0 | velmora-extract --files-from - -0 -f matches\n"
           "  velmora-extract -f csv --no-header --files-from batch2.list >> all.csv\n"
           "  velmora-extract --merge-unique batch1.hosts batch2.hosts > all.hosts\n";
}

}  // namespace velmora::cli
