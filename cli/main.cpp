// velmora-extract: the search of the window program without a window, for scripts, servers and
// very large jobs. Rows, their order and their report are those the window would show after a pass.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Completions.h"
#include "cli/FileList.h"
#include "cli/OrderedSearch.h"
#include "cli/ProgressLine.h"
#include "cli/ReportWriter.h"
#include "cli/UsableCores.h"
#include "core/containers.h"
#include "core/expansion.h"
#include "core/extraction.h"
#include "core/patterns.h"
#include "fileio/AppError.h"
#include "i18n/Language.h"
#include "i18n/ProgramFolders.h"

namespace {

using namespace velmora;
using namespace velmora::cli;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// A control byte of a file name would be obeyed by a terminal (clear the screen, set its title),
// so messages to one show those bytes escaped; a message that goes to a file keeps every byte.
void AppendForTerminal(std::string& out, char byte) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '\n' || byte == '\t' || (code >= 0x20 && code != 0x7f)) {
        out += byte;
    } else if (byte == '\033') {
        out += "\\e";
    } else {
        static constexpr char kHexDigits[] = "0123456789abcdef";
        out += "\\x";
        out += kHexDigits[code >> 4];
        out += kHexDigits[code & 0xf];
    }
}

// Messages on standard error end in a plain LF, as a terminal expects; the error summary's own
// CR LF line ends are meant for a message box.
void WriteMessage(std::string_view text) {
    static const bool toTerminal = isatty(STDERR_FILENO) == 1;
    std::string line;
    line.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        if (toTerminal) {
            AppendForTerminal(line, text[i]);
        } else {
            line += text[i];
        }
    }
    if (line.empty() || line.back() != '\n') {
        line += '\n';
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
}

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

// The new output file of the run, which an interrupted run removes: the output file keeps its
// former content, and no half-written file is left beside it.
volatile sig_atomic_t g_haveTemporary = 0;
std::string g_temporaryPath;

extern "C" void RemoveTemporaryAndStop(int signalNumber) {
    if (g_haveTemporary != 0) {
        unlink(g_temporaryPath.c_str());
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Creates the report writer with the stop signals held back, so that no signal can come between the
// creation of the new file and the handler that knows its name. Opening a FIFO waits for its reader,
// which Ctrl+C must still end: a target that is no regular file gets no new file and no holding back.
// Throws AppError as ReportWriter does.
void CreateWriter(std::optional<ReportWriter>& writer, const CommandLine& line, std::function<void()> beforeReport) {
    struct stat info {};
    const bool special = line.outputFile && stat(line.outputFile->c_str(), &info) == 0 && !S_ISREG(info.st_mode);
    sigset_t stopSignals;
    sigset_t previous;
    sigemptyset(&stopSignals);
    if (!special) {
        for (const int signalNumber : kStopSignals) {
            sigaddset(&stopSignals, signalNumber);
        }
    }
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    try {
        writer.emplace(line.format, line.reportOptions, line.outputFile, std::move(beforeReport));
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
    if (const std::string temporary = writer->TemporaryPath(); !temporary.empty()) {
        g_temporaryPath = temporary;
        g_haveTemporary = 1;
        for (const int signalNumber : kStopSignals) {
            // A signal the run was started to ignore (nohup, a background job of a script) stays ignored.
            struct sigaction current {};
            if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
                signal(signalNumber, RemoveTemporaryAndStop);
            }
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// At an extract depth each file is looked into: an archive stands for its members.
void ListContainerMembers(RowPlan& plan) {
    const std::vector<std::string> files = std::move(plan.paths);
    plan.paths.clear();
    for (const std::string& file : files) {
        ListContainerRows(file, plan.extractDepth, [&plan](ContainerRow row) {
            plan.paths.push_back(std::move(row.caption));
            plan.members.push_back(std::move(row.member));
        });
    }
}

int Run(const CommandLine& line) {
    // The output is created before anything is read, so that a run of hours is not thrown away
    // at its end for a missing folder or a read-only one. The progress line shares a terminal
    // with a report written there, and is taken away before each block of it.
    std::optional<ProgressLine> progress;
    std::function<void()> beforeReport;
    if (isatty(STDOUT_FILENO) == 1) {
        beforeReport = [&progress] {
            if (progress) {
                progress->Clear();
            }
        };
    }
    std::optional<ReportWriter> writer;
    try {
        CreateWriter(writer, line, beforeReport);
    } catch (const AppError& error) {
        WriteMessage(error.what());
        return kExitUsage;
    }

    if (line.languageFile) {
        const std::string languageFolder = LocateProgramFolders(ExecutableFolder()).languageFolder;
        ApplyLanguage(FindLanguageFile(*line.languageFile, languageFolder), nullptr);
    }
    BuildLinkPatterns();
    const std::string pattern = PatternForSearchType(line.searchType, line.customText);

    // Every row of a search carries the search's one pattern, so only the paths are kept; each row
    // is made when its file is searched. The entries of a file list follow those of the command line.
    // When an error line cannot be worded, the files found before are still searched and reported,
    // as the window keeps their rows, and the reason follows the report.
    std::vector<std::string> entries = line.paths;
    if (line.filesFrom) {
        std::vector<std::string> listed = ReadFileList(*line.filesFrom, line.nullSeparated);
        entries.insert(entries.end(), std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
    }
    std::vector<std::string> paths;
    std::string errorSummary;
    std::string expansionFailure;
    try {
        errorSummary = ExpandEntries(entries, pattern,
                                     [&paths](const std::string& path, const std::string&) { paths.push_back(path); });
    } catch (const AppError& error) {
        expansionFailure = error.what();
    } catch (const std::bad_alloc&) {
        throw AppError(NotEnoughMemoryText(Stage::Listing));
    }
    bool failed = !errorSummary.empty() || !expansionFailure.empty();
    if (!errorSummary.empty()) {
        WriteMessage(errorSummary);
    }
    RowPlan plan{std::move(paths), {}, pattern, line.extractDepth};
    if (plan.extractDepth > 0) {
        try {
            ListContainerMembers(plan);
        } catch (const std::bad_alloc&) {
            throw AppError(NotEnoughMemoryText(Stage::Listing));
        }
    }

    progress.emplace(plan.paths, plan.members);
    const int jobs = line.jobs > 0 ? line.jobs : UsableCores();
    Stage stage = Stage::Searching;
    try {
        SearchInOrder(
            plan, jobs,
            [&](size_t index, const ResultRow& row, const std::string& failure) {
                if (!failure.empty()) {
                    failed = true;
                    progress->Clear();
                    WriteMessage(failure);
                }
                stage = Stage::Writing;
                writer->AddRow(row, failure);
                stage = Stage::Searching;
                progress->RowFinished(index);
            },
            [&progress] { progress->Tick(); });
        progress->Clear();
        stage = Stage::Writing;
        writer->Finish();
    } catch (const std::bad_alloc&) {
        progress->Clear();
        writer->KeepFinishedRows();
        throw AppError(NotEnoughMemoryText(stage));
    }
    if (!expansionFailure.empty()) {
        WriteMessage(expansionFailure);
    }
    return failed ? kExitFailed : 0;
}

}  // namespace

int main(int argc, char** argv) {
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
    try {
        return Run(line);
    } catch (const std::exception& error) {
        WriteMessage(error.what());
        return kExitFailed;
    }
}
