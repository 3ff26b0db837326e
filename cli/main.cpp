// velmora-extract: the search of the window program without a window, for scripts, servers and
// very large jobs. Rows, their order and their report are those the window would show after a pass.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Completions.h"
#include "cli/LinkCheckRun.h"
#include "cli/MergeReports.h"
#include "cli/OrderedSearch.h"
#include "cli/ProgressLine.h"
#include "cli/ReportWriter.h"
#include "cli/RowFeed.h"
#include "cli/TerminalOutput.h"
#include "cli/UsableCores.h"
#include "core/PhoneNumbers.h"
#include "core/patterns.h"
#include "fileio/AppError.h"
#include "i18n/Language.h"
#include "i18n/ProgramFolders.h"

namespace {

using namespace velmora;
using namespace velmora::cli;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitBrokenLinks = 3;

// What the run is doing, for the message when memory runs out outside the search of one file (that
// one is the file's own failure).
enum class Stage { Listing, Searching, Writing };

std::string NotEnoughMemoryText(Stage stage) {
    switch (stage) {
        case Stage::Listing:
            return "Not enough memory to list the files to search";
        case Stage::Searching:
            return "Not enough memory to search the files";
        case Stage::Writing:
            break;
    }
    return "Not enough memory to write the report";
}

// The language file named on the command line, which must be a regular file: a name typed wrong
// would otherwise leave the report in the default language without a word. Throws AppError naming
// it, or as ApplyLanguage does.
void ApplyLanguageOption(const std::string& name) {
    const std::string languageFolder = LocateProgramFolders(ExecutableFolder()).languageFolder;
    const std::string path = FindLanguageFile(name, languageFolder);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        throw AppError(FormatCannotOpen(path, errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw AppError(FormatCannotOpen(path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    }
    ApplyLanguage(path, nullptr);
}

// Reads the entries, plans their rows, searches them and writes the report, batch by batch, so that
// a file list of any length is searched while it is read and its rows keep the list's order.
class Run {
public:
    explicit Run(const CommandLine& line) : m_line(line) {}

    // stdinOpen: whether standard input was open when the program started. Throws AppError.
    int Execute(bool stdinOpen) {
        // The output is created before anything is read, so that a run of hours is not thrown away
        // at its end for a missing folder or a read-only one. The progress line shares a terminal
        // with a report written there, and is taken away before each block of it.
        std::function<void()> beforeReport;
        if (isatty(STDOUT_FILENO) == 1) {
            beforeReport = [this] { m_progress.Clear(); };
        }
        try {
            // Under --check no row is printed: the writer carries the check's lines alone.
            const ReportFormat format = m_line.check.enabled ? ReportFormat::Matches : m_line.format;
            m_writer.emplace(format, m_line.reportOptions, m_line.outputFile, beforeReport);
            if (m_line.languageFile) {
                ApplyLanguageOption(*m_line.languageFile);
            }
        } catch (const AppError& error) {
            WriteMessage(error.what());
            return kExitUsage;
        }
        BuildLinkPatterns();
        if (!JitAvailable()) {
            WriteMessage(
                "velmora-extract: the pattern library's JIT compiler cannot run here; searching without it, "
                "more slowly");
        }
        // The locale's country is worked out only for a search that reads phone numbers: it loads
        // libphonenumber.
        const SearchKind kind = SearchTypeTable[m_line.searchType].kind;
        const bool readsNumbers = kind == SearchKind::CheckedNumber || (kind == SearchKind::Number && m_line.tidy);
        const std::string region = m_line.region ? *m_line.region : readsNumbers ? RegionOfLocale() : std::string();
        m_plan.pattern = PatternForSearchType(m_line.searchType, m_line.customText, {m_line.tidy, region});
        m_plan.extractDepth = m_line.extractDepth;
        m_plan.detail = DetailForReport(m_line.format, m_line.reportOptions);
        if (m_line.check.enabled) {
            m_links.emplace();
        }

        // When an error line cannot be worded, the files found before are still searched and reported,
        // as the window keeps their rows, and the reason follows the report.
        RowFeed feed(m_line, stdinOpen, m_writer->OwnFiles(), [this](const std::string& errorLine) {
            m_failed = true;
            m_progress.Clear();
            WriteMessage(errorLine);
        });
        try {
            SearchAndReport(feed);
        } catch (const std::bad_alloc&) {
            m_progress.Clear();
            m_writer->KeepFinishedRows();
            throw AppError(NotEnoughMemoryText(m_stage));
        }
        if (!feed.Failure().empty()) {
            WriteMessage(feed.Failure());
            m_failed = true;
        }
        return m_failed ? kExitFailed : m_anyBroken ? kExitBrokenLinks : 0;
    }

private:
    void SearchAndReport(RowFeed& feed) {
        const int jobs = m_line.jobs > 0 ? m_line.jobs : UsableCores();
        for (;;) {
            m_stage = Stage::Listing;
            if (!feed.Next(m_plan.rows)) {
                break;
            }
            m_progress.AddRows(m_plan.rows);
            m_stage = Stage::Searching;
            SearchInOrder(
                m_plan, jobs,
                [this](size_t, const ResultRow& row, const std::string& failure) { Report(row, failure); },
                [this] { m_progress.Tick(); });
        }
        m_progress.Clear();
        m_stage = Stage::Writing;
        if (m_links) {
            m_anyBroken = RunLinkCheck(*m_links, m_line.check.settings, *m_writer, WriteMessage);
        }
        m_writer->Finish();
    }

    void Report(const ResultRow& row, const std::string& failure) {
        if (!failure.empty()) {
            m_failed = true;
            m_progress.Clear();
            WriteMessage(failure);
        }
        if (m_links) {
            m_links->AddRow(row);
        } else {
            m_stage = Stage::Writing;
            m_writer->AddRow(row, failure);
            m_stage = Stage::Searching;
        }
        m_progress.RowFinished();
    }

    const CommandLine& m_line;
    ProgressLine m_progress;
    std::optional<ReportWriter> m_writer;
    RowPlan m_plan;
    std::optional<DistinctLinks> m_links;  // under --check: the links found, judged at the end
    Stage m_stage = Stage::Listing;
    bool m_failed = false;
    bool m_anyBroken = false;
};

// A standard input closed by the caller (0<&-) must not be taken by the first file the run opens,
// which --files-from - would then read: the descriptor is held by /dev/null, and the list's reader
// told that there is no standard input.
bool HoldStandardInput() {
    if (fcntl(STDIN_FILENO, F_GETFD) != -1) {
        return true;
    }
    const int null = open("/dev/null", O_RDONLY);
    if (null > STDIN_FILENO) {
        close(null);
    }
    return false;
}

// A merge writes all or nothing, so any failure of it is the input's or the output's: exit 2.
int MergeReportsOrSayWhy(const CommandLine& line) {
    try {
        MergeReports(line.paths, line.outputFile);
        return 0;
    } catch (const AppError& error) {
        WriteMessage(error.what());
        return kExitUsage;
    } catch (const std::bad_alloc&) {
        WriteMessage("Not enough memory to merge the reports");
        return kExitFailed;
    }
}

}  // namespace
int main(int argc, char** argv) {
    const bool stdinOpen = HoldStandardInput();
    // The user's locale decides which bytes are letters and digits to the patterns.
    std::setlocale(LC_CTYPE, "");
    CommandLine line;
    try {
        line = ParseCommandLine(argc, argv);
    } catch (const UsageError& error) {
        WriteMessage("velmora-extract: " + error.reason + "\nTry 'velmora-extract --help' for more information.");
        return kExitUsage;
    }
    if (line.showHelp) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    if (line.completionsShell) {
        std::fputs(CompletionScript(*line.completionsShell).c_str(), stdout);
        return 0;
    }
    if (line.showVersion) {
        std::fputs("velmora-extract " VELMORA_VERSION "\n", stdout);
        return 0;
    }
    if (line.mergeReports) {
        return MergeReportsOrSayWhy(line);
    }
    try {
        return Run(line).Execute(stdinOpen);
    } catch (const std::exception& error) {
        WriteMessage(error.what());
        return kExitFailed;
    }
}
