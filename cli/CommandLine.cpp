#include "cli/CommandLine.h"

#include <getopt.h>
#include <sched.h>

#include <charconv>
#include <string_view>

#include "core/patterns.h"

namespace velmora::cli {

namespace {

constexpr int kMaxJobs = 1024;
constexpr int kMaxExtractDepth = 100;
constexpr int kFirstCustomType = SearchTypeCount - 2;

enum LongOnly { kLanguage = 256, kHelp, kVersion };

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
    if (text == "text") {
        return ReportFormat::Text;
    }
    if (text == "csv") {
        return ReportFormat::Csv;
    }
    if (text == "matches") {
        return ReportFormat::Matches;
    }
    throw UsageError{"unknown format '" + std::string(text) + "' (text, csv or matches)"};
}

// getopt names an unknown short option by its letter only; a long one by its whole word.
std::string UnknownOptionName(std::string_view word) {
    if (optopt == 0 && word.starts_with("--")) {
        return std::string(word.substr(0, word.find('=')));
    }
    return std::string{'-', static_cast<char>(optopt)};
}

}  // namespace

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return CPU_COUNT(&set);
    }
    return 1;
}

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
        {nullptr, 0, nullptr, 0},
    };
    CommandLine line;
    bool haveText = false;
    opterr = 0;  // the reasons are worded here, on one line
    optind = 1;
    for (;;) {
        const int option = getopt_long(argc, argv, ":t:x:f:o:j:d:", kOptions, nullptr);
        if (option == -1) {
            break;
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
            case kHelp:
                line.showHelp = true;
                break;
            case kVersion:
                line.showVersion = true;
                break;
            case ':':
                throw UsageError{"option '" + std::string(argv[optind - 1]) + "' needs a value"};
            default:
                throw UsageError{"unknown option '" + UnknownOptionName(argv[optind - 1]) + "'"};
        }
    }
    if (line.showHelp || line.showVersion) {
        return line;
    }
    for (int index = optind; index < argc; ++index) {
        line.paths.emplace_back(argv[index]);
    }
    if (line.paths.empty()) {
        throw UsageError{"no file or folder named"};
    }
    const bool custom = line.searchType >= kFirstCustomType;
    if (custom && !haveText) {
        throw UsageError{"the search type '" + std::string(SearchTypeTexts()[line.searchType]) + "' needs --text TEXT"};
    }
    if (!custom && haveText) {
        throw UsageError{"--text counts only for the types 'Custom Link' and 'Custom Text'"};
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
           "Searches every named file, and every file below every named folder, and reports the matches.\n"
           "\n"
           "  -t, --type TYPE      what to look for, letter case ignored, or its number 0-12:\n"
           "                       " +
           types +
           "\n"
           "                       (default http://)\n"
           "  -x, --text TEXT      the literal text that 'Custom Link' and 'Custom Text' look for\n"
           "  -f, --format FORMAT  text: the text report (default); csv: the CSV report;\n"
           "                       matches: every match on a line of its own, file by file\n"
           "  -o, --output FILE    write the report to FILE instead of standard output\n"
           "  -j, --jobs N         how many files are searched at once (default: one per core);\n"
           "                       the output is the same whatever N is\n"
           "  -d, --extract-depth N  how many levels of compressed files and archives to look into,\n"
           "                       0-100 (default 0: every file as raw bytes); an archive member's\n"
           "                       row reads ARCHIVE!/MEMBER\n"
           "      --language FILE  apply a language file first (the status words of the report)\n"
           "      --help           show this help and exit\n"
           "      --version        show the version and exit\n"
           "\n"
           "Files named come first, in the order given, then the files below each folder named, depth first.\n"
           "Exit status: 0 when all went well, 1 when a path or a file failed, 2 for a wrong command line.\n";
}

}  // namespace velmora::cli
