/*
 * Turns argv into a CommandLine, or throws a UsageError that says in one line what is wrong, and
 * builds the help text. One table, kOptionRows, feeds getopt's tables, the codes in the switch and
 * the list that CommandLineOptions hands out. ParseCommandLine works in two passes: the loop
 * checks each value by itself, and the tests after it judge options against each other, so the
 * order in which options are typed does not matter to them. Codes the switch does not know go to
 * ApplyCheckOption before they count as refused.
 */
#include "cli/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/AsciiCase.h"
#include "core/PhoneNumbers.h"
#include "core/extraction.h"
#include "core/patterns.h"

namespace velmora::cli {

namespace {

constexpr int kMaxJobs = 1024;

// Each row holds the long name, the letter or 0, the kind of value, a description, whether the
// option stands alone, and for the check's options their own code. OptionValue::None is what makes
// getopt take no value, so a row with another kind must have a case that reads optarg. A new row
// also needs a case in ParseCommandLine and, since HelpText does not read this table, a line
// there.
constexpr OptionRow kOptionRows[] = {
    {"type", 't', OptionValue::SearchType, "what to look for", false},
    {"text", 'x', OptionValue::Text, "the literal text of the custom types", false},
    {"tidy", 0, OptionValue::None, "links without the punctuation around them, numbers in E.164 form", false},
    {"region", 0, OptionValue::Region, "the country whose phone numbers are read", false},
    {"format", 'f', OptionValue::Format, "what to write", false},
    {"no-header", 0, OptionValue::None, "leave out the CSV report's first line", false},
    {"with-filename", 'H', OptionValue::None, "put the file's name before each match", false},
    {"line-number", 'n', OptionValue::None, "put the line before each match", false},
    {"column", 0, OptionValue::None, "put the column before each match", false},
    {"byte-offset", 'b', OptionValue::None, "put the byte offset before each match", false},
    {"output", 'o', OptionValue::File, "write the report to a file", false},
    {"jobs", 'j', OptionValue::Jobs, "how many files are searched at once", false},
    {"extract-depth", 'd', OptionValue::ExtractDepth, "levels of compressed files and archives to look into", false},
    {"files-from", 0, OptionValue::File, "search also the paths listed in a file", false},
    {"null", '0', OptionValue::None, "the list's entries end in a NUL byte", false},
    {"merge-unique", 0, OptionValue::None, "merge unique or hosts reports of batches into one", false},
    {"check", 0, OptionValue::None, "check the links found", false, kCheck},
    {"per-host", 0, OptionValue::Text, "requests at once to one host", false, kPerHost},
    {"max-requests", 0, OptionValue::Text, "requests at once in all", false, kMaxRequests},
    {"timeout", 0, OptionValue::Text, "seconds a request may take", false, kTimeout},
    {"check-private", 0, OptionValue::None, "also check links to private addresses", false, kCheckPrivate},
    {"cache-age", 0, OptionValue::Text, "how long a verdict is kept (0: no cache)", false, kCacheAge},
    {"language", 0, OptionValue::LanguageFile, "apply a language file first", false},
    {"help", 0, OptionValue::None, "show the help and exit", true},
    {"version", 0, OptionValue::None, "show the version and exit", true},
    {"completions", 0, OptionValue::Shell, nullptr, true},
};

// What getopt returns for the row at index: its letter, or for a long option only a code past every
// character.
constexpr int OptionCode(size_t index) {
    // The check's options bring their codes from CheckOptions.h, starting at 512. For the others
    // without a letter the row's index decides: "tidy" is row 2 and gets 258. The table must stay
    // below 256 rows, or these codes would run into the check's.
    if (kOptionRows[index].code != 0) {
        return kOptionRows[index].code;
    }
    return kOptionRows[index].letter != 0 ? kOptionRows[index].letter : 256 + static_cast<int>(index);
}

// Evaluated at compile time, so that the constants below can be case labels and follow their rows
// when the table is reordered. A name missing from the table gives -1; its case would then not be
// reached, since the loop in ParseCommandLine ends at -1 before the switch.
constexpr int LongOnlyCode(std::string_view name) {
    for (size_t index = 0; index < std::size(kOptionRows); ++index) {
        if (std::string_view(kOptionRows[index].name) == name) {
            return OptionCode(index);
        }
    }
    return -1;
}

constexpr int kLanguage = LongOnlyCode("language");
constexpr int kHelp = LongOnlyCode("help");
constexpr int kVersion = LongOnlyCode("version");
constexpr int kFilesFrom = LongOnlyCode("files-from");
constexpr int kNoHeader = LongOnlyCode("no-header");
constexpr int kCompletions = LongOnlyCode("completions");
constexpr int kMergeUnique = LongOnlyCode("merge-unique");
constexpr int kColumn = LongOnlyCode("column");
constexpr int kTidy = LongOnlyCode("tidy");
constexpr int kRegion = LongOnlyCode("region");

// getopt's tables: the long options, ended by a row of zeros, and the short ones, led by ":" so that
// a missing value is told apart from an unknown option.
struct GetoptTables {
    std::vector<option> longOptions;
    std::string shortOptions = ":";

    GetoptTables() {
        // The short string comes out as ":t:x:f:Hnbo:j:d:0", where a colon after a letter means
        // that it takes a value. The flag pointer of each long option is null, which makes
        // getopt_long return the code itself instead of storing it.
        for (size_t index = 0; index < std::size(kOptionRows); ++index) {
            const OptionRow& row = kOptionRows[index];
            const bool takesValue = row.value != OptionValue::None;
            longOptions.push_back({row.name, takesValue ? required_argument : no_argument, nullptr, OptionCode(index)});
            if (row.letter != 0) {
                shortOptions += row.letter;
                shortOptions += takesValue ? ":" : "";
            }
        }
        longOptions.push_back({nullptr, 0, nullptr, 0});
    }
};

// The texts of the types that pass test, quoted and joined: "'Custom Link' and 'Custom Text'".
template <class Test>
std::string TypeNames(Test test) {
    std::vector<std::string> names;
    for (int type = 0; type < SearchTypeCount; ++type) {
        if (test(type)) {
            names.push_back("'" + std::string(SearchTypeTexts()[type]) + "'");
        }
    }
    std::string joined;
    for (size_t index = 0; index < names.size(); ++index) {
        // The separator goes before a name: none before the first, " and " before the last, a
        // comma before the others. Three names read "'A', 'B' and 'C'".
        joined += index == 0 ? "" : index + 1 == names.size() ? " and " : ", ";
        joined += names[index];
    }
    return joined;
}

// The types that take --text.
std::string CustomTypeNames() {
    return TypeNames(IsCustomSearchType);
}

bool ReadsPhoneNumbers(int searchType) {
    // searchType indexes the table unchecked, so it must lie between 0 and SearchTypeCount - 1.
    const SearchKind kind = SearchTypeTable[searchType].kind;
    return kind == SearchKind::Number || kind == SearchKind::CheckedNumber;
}

// The types that read --region.
std::string NumberTypeNames() {
    return TypeNames(ReadsPhoneNumbers);
}

int ParseSearchType(std::string_view text) {
    // The number is tried first. A text that ParseNumber does not accept is compared with the type
    // names, letter case ignored, and the first match wins.
    if (const std::optional<int> index = ParseNumber(text, 0, SearchTypeCount - 1)) {
        return *index;
    }
    const auto& texts = SearchTypeTexts();
    for (int index = 0; index < SearchTypeCount; ++index) {
        if (EqualIgnoringAsciiCase(text, texts[index])) {
            return index;
        }
    }
    throw UsageError{"unknown search type '" + std::string(text) + "'"};
}

ReportFormat ParseFormat(std::string_view text) {
    // The list of names grows while the search runs and is used only when nothing matched, so the
    // message can show every format in the table.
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
        // The name starts at column 25 and the description at 34: "csv" ends at 28 and gets six
        // spaces. A name of nine characters or more still gets one space, because the line grows
        // to at least its size plus one.
        line.resize(std::max(line.size() + 1, descriptionColumn.size()), ' ');
        for (const char c : info.help) {
            line += c;
            // A description of several lines carries its own line breaks; each continuation is
            // moved under the first line's text.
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
        // optopt is the option's code when a known option got a value it does not take, and 0 when
        // the word is unknown. So "--help=1" reads "option '--help' takes no value", while
        // "--nothing=1" reads "unknown option '--nothing'".
        if (optopt != 0 && equals != std::string_view::npos) {
            return "option '" + name + "' takes no value";
        }
        return "unknown option '" + name + "'";
    }
    return "unknown option '" + std::string{'-', static_cast<char>(optopt)} + "'";
}

// The row of the option getopt returned as code; nullptr for ':' and '?'.
const OptionRow* RowOfCode(int code) {
    for (size_t index = 0; index < std::size(kOptionRows); ++index) {
        if (OptionCode(index) == code) {
            return &kOptionRows[index];
        }
    }
    return nullptr;
}

// The options that --merge-unique goes with: where to write, and those that need no search.
bool IsMergeOption(int option) {
    // A code without a row is ':' or '?'. It passes as a merge option so that it reaches the
    // switch, where the real error is reported, and so that OptionName is not called for it.
    const OptionRow* row = RowOfCode(option);
    return row == nullptr || row->standsAlone || option == 'o' || option == kMergeUnique;
}

// An option as the help text names it: its long form.
std::string OptionName(int option) {
    // The code must belong to a row, since the pointer is used unchecked. ParseCommandLine calls
    // this only after IsMergeOption returned false, which rules out a missing row.
    return "--" + std::string(RowOfCode(option)->name);
}

// A merge reads reports, not files to search: an option of a search would be silently ignored.
void CheckMergeLine(const CommandLine& line, const std::string& searchOption) {
    // Tested before the paths, so a line with both mistakes is told about the search option first.
    if (!searchOption.empty()) {
        throw UsageError{"--merge-unique takes no " + searchOption + ": it reads reports, not files to search"};
    }
    if (line.paths.empty()) {
        throw UsageError{"--merge-unique needs the reports to merge ('-': standard input)"};
    }
}

}  // namespace

std::span<const OptionRow> CommandLineOptions() {
    return kOptionRows;
}

CommandLine ParseCommandLine(int argc, char** argv) {
    // Built on the first call and kept, because getopt_long reads the tables through pointers on
    // every turn of the loop.
    static const GetoptTables tables;
    CommandLine line;
    bool haveText = false;
    std::string searchOption;  // the first option given that only a search takes
    opterr = 0;                // the reasons are worded here, on one line
    // getopt keeps its position in this global; setting it makes a second call start at the first
    // argument again.
    optind = 1;
    for (;;) {
        const int option = getopt_long(argc, argv, tables.shortOptions.c_str(), tables.longOptions.data(), nullptr);
        if (option == -1) {
            break;
        }
        // Only the first search option is remembered, for the message. Whether it is wrong is not
        // known yet, because --merge-unique may still follow, so CheckMergeLine decides after the
        // loop.
        if (searchOption.empty() && !IsMergeOption(option)) {
            searchOption = OptionName(option);
        }
        switch (option) {
            case 't':
                line.searchType = ParseSearchType(optarg);
                break;
            case 'x':
                line.customText = optarg;
                // Kept apart from customText, since "-x ''" gives an empty text and still counts
                // as given.
                haveText = true;
                break;
            case kTidy:
                line.tidy = true;
                break;
            case kRegion:
                // Checked before NormalRegion sees the value. The region stays unset unless the
                // option is given, which the test at the end relies on.
                if (!IsPhoneRegion(optarg)) {
                    throw UsageError{"unknown region '" + std::string(optarg) +
                                     "' (a two-letter country code such as DE, or '' for none)"};
                }
                line.region = NormalRegion(optarg);
                break;
            case 'f':
                // "check" is no row of ReportFormats, so it switches the check on instead of
                // setting a format. formatGiven stays false, and "--check -f check" is accepted
                // while "--check -f csv" is refused, in either order.
                if (std::string_view(optarg) == "check") {
                    line.check.enabled = true;
                } else {
                    line.format = ParseFormat(optarg);
                    line.formatGiven = true;
                }
                break;
            case 'o':
                // getopt accepts an empty argument as a value, as in "--output=", so it is refused
                // here, before the name is used.
                if (*optarg == '\0') {
                    throw UsageError{"the output file name is empty"};
                }
                line.outputFile = optarg;
                break;
            case 'j':
                line.jobs = NumberValue("--jobs", optarg, 1, kMaxJobs);
                break;
            case 'd':
                line.extractDepth = NumberValue("--extract-depth", optarg, 0, MaxExtractDepth);
                break;
            case kLanguage:
                line.languageFile = optarg;
                break;
            case kFilesFrom:
                // The same test as for --output: an empty name cannot stand for standard input,
                // which is written '-'.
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
            case kCompletions:
                // Compared as string_view because == on two char pointers would compare addresses,
                // not text.
                if (std::string_view(optarg) != "bash" && std::string_view(optarg) != "zsh") {
                    throw UsageError{"unknown shell '" + std::string(optarg) + "' (bash or zsh)"};
                }
                line.completionsShell = optarg;
                break;
            case ':':
                throw UsageError{"option '" + std::string(argv[optind - 1]) + "' needs a value"};
            default:
                // Reached by the check's own codes and by '?'. ApplyCheckOption takes the first
                // kind, or throws for a bad value; it returns false for '?', and the word getopt
                // just read goes into the message.
                if (!ApplyCheckOption(option, optarg, line.check)) {
                    throw UsageError{RefusedOptionReason(argv[optind - 1])};
                }
        }
    }
    // Leaves before the tests below, so "--help" needs no path. The loop has already read the
    // whole line by now, so an unknown option beside --help is still an error.
    if (line.showHelp || line.showVersion || line.completionsShell) {
        return line;
    }
    // When getopt_long ends, optind is the index of the first argument that is no option; what
    // follows are the paths, kept in their order.
    for (int index = optind; index < argc; ++index) {
        line.paths.emplace_back(argv[index]);
    }
    // For a merge the paths are reports. It returns here because the tests below concern a search,
    // whose options CheckMergeLine has just refused.
    if (line.mergeReports) {
        CheckMergeLine(line, searchOption);
        return line;
    }
    // A list from --files-from can replace the paths on the line; whether it names anything is not
    // known here.
    if (line.paths.empty() && !line.filesFrom) {
        throw UsageError{"no file or folder named"};
    }
    if (line.nullSeparated && !line.filesFrom) {
        throw UsageError{"--null counts only with --files-from"};
    }
    if (line.check.enabled && line.formatGiven) {
        throw UsageError{"--check writes only the format 'check'"};
    }
    // The check leaves line.format at its default, so the format alone would not tell;
    // check.enabled is tested as well to refuse --no-header together with --check whatever that
    // default is.
    if (!line.reportOptions.csvHeader && (line.format != ReportFormat::Csv || line.check.enabled)) {
        throw UsageError{"--no-header counts only for the format 'csv'"};
    }
    const ReportOptions& options = line.reportOptions;
    // The four flags share one test and one message, which names them all, whichever was typed.
    if ((options.withFilename || options.lineNumber || options.column || options.byteOffset) &&
        line.format != ReportFormat::Matches) {
        throw UsageError{
            "--with-filename, --line-number, --column and --byte-offset count only for the format "
            "'matches'"};
    }
    // Judged after the loop, so "-x word" may come before or after "-t". The text is required for
    // a custom type and refused for the rest, where it would have no effect.
    const bool custom = IsCustomSearchType(line.searchType);
    if (custom && !haveText) {
        throw UsageError{"the search type '" + std::string(SearchTypeTexts()[line.searchType]) + "' needs --text TEXT"};
    }
    if (!custom && haveText) {
        throw UsageError{"--text counts only for the types " + CustomTypeNames()};
    }
    // An empty region, "--region ''", counts as given too and is refused for a type that reads no
    // numbers.
    if (line.region && !ReadsPhoneNumbers(line.searchType)) {
        throw UsageError{"--region counts only for the types " + NumberTypeNames()};
    }
    return line;
}

// The type names, their number range, the default type, the formats and the greatest depth come
// from the tables and constants, so they follow a change there. The other lines are written by
// hand, including the one for the format 'check', which keeps the columns 25 and 34 of FormatHelp.
// The words bash and zsh and the option --completions are not mentioned.
std::string HelpText() {
    std::string types;
    for (const std::string_view type : SearchTypeTexts()) {
        // An empty string so far means this is the first type, which gets no comma before it.
        types += types.empty() ? "" : ", ";
        types += type;
    }
    // Literals side by side are joined by the compiler, but + needs a std::string on one side. The
    // first + therefore meets the result of std::to_string, and the default type's view is turned
    // into a string.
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
           "                       (default " +
           std::string(SearchTypeTexts()[DefaultSearchType]) +
           ")\n"
           "  -x, --text TEXT      the literal text that " +
           CustomTypeNames() +
           " look for\n"
           "      --tidy           links as a reader means them: a link ends before the punctuation,\n"
           "                       closing bracket or quote of the text around it, and its HTML\n"
           "                       character references (&amp; &#38;) are read; numbers in E.164 form\n"
           "                       (+4930123456) where they read as one\n"
           "      --region XX      the country whose phone numbers 'phone', 'fax' with --tidy and\n"
           "                       'Phone number (checked)' read (default: the locale's country;\n"
           "                       '' for none: only numbers with a leading +)\n"
           "  -f, --format FORMAT  what to write:\n" +
           FormatHelp() +
           "                         check    each distinct link once with its verdict, as JSON Lines\n"
           "                                  (the format of --check)\n"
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
           "                       0-" +
           std::to_string(MaxExtractDepth) +
           " (default 0: every file as raw bytes); an archive member's\n"
           "                       row reads ARCHIVE!/MEMBER\n"
           "      --files-from FILE\n"
           "                       search also the paths listed in FILE ('-': standard input), one a\n"
           "                       line, each as if named on the command line, after those named there\n"
           "  -0, --null           the entries of the --files-from list end in a NUL byte, not a line end\n"
           "      --merge-unique   merge the 'unique' or 'hosts' reports of batches of files, given in\n"
           "                       batch order ('-': standard input, where they may follow each other),\n"
           "                       into the report of one run over all the files\n" +
           CheckOptionsHelp() +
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
           "report line (the message names file and line), and nothing is written; 3 when --check\n"
           "found a broken link and nothing else failed.\n"
           "\n"
           "Examples:\n"
           "  velmora-extract -f unique ~/site          each distinct link once, with its counts\n"
           "  velmora-extract -f jsonl -o rows.jsonl ~/site\n"
           "  velmora-extract -f matches -H -n --column -b ~/site   where each link stands\n"
           "  find ~/site -name '*.html' -print0 | velmora-extract --files-from - -0 -f matches\n"
           "  velmora-extract -f csv --no-header --files-from batch2.list >> all.csv\n"
           "  velmora-extract --merge-unique batch1.hosts batch2.hosts > all.hosts\n"
           "  velmora-extract --check ~/site             which links are alive, which are dead\n"
           "  velmora-extract -t 'Any link' --tidy -f unique ~/site   every link, tidied\n"
           "  velmora-extract -t 'Phone number (checked)' --region DE --tidy ~/notes\n";
}

}  // namespace velmora::cli
