// velmora-extract: the search of the window program without a window, for scripts, servers and
// very large jobs. Rows, their order and their report are those the window would show after a pass.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/OrderedSearch.h"
#include "cli/ProgressLine.h"
#include "cli/ReportWriter.h"
#include "core/AppError.h"
#include "core/containers.h"
#include "core/expansion.h"
#include "core/extraction.h"
#include "core/patterns.h"
#include "i18n/Language.h"

namespace {

using namespace velmora;
using namespace velmora::cli;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Messages on standard error end in a plain LF, as a terminal expects; the error summary's own
// CR LF line ends are meant for a message box.
void WriteMessage(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        line += text[i];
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
    if (line.languageFile) {
        ApplyLanguage(*line.languageFile, nullptr);
    }
    BuildLinkPatterns();
    const std::string pattern = PatternForSearchType(line.searchType, line.customText);

    // Every row of a search carries the search's one pattern, so only the paths are kept; each row
    // is made when its file is searched. A folder that cannot be listed for want of memory is named
    // by the expansion itself.
    std::vector<std::string> paths;
    std::string errorSummary;
    try {
        errorSummary = ExpandEntries(line.paths, pattern,
                                     [&paths](const std::string& path, const std::string&) { paths.push_back(path); });
    } catch (const std::bad_alloc&) {
        throw AppError(NotEnoughMemoryText(Stage::Listing));
    }
    bool failed = !errorSummary.empty();
    if (failed) {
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

    ReportWriter writer(line.format, line.outputFile);
    ProgressLine progress(plan.paths);
    const int jobs = line.jobs > 0 ? line.jobs : UsableCores();
    Stage stage = Stage::Searching;
    try {
        SearchInOrder(
            plan, jobs,
            [&](size_t index, const ResultRow& row, const std::string& failure) {
                if (!failure.empty()) {
                    failed = true;
                    progress.Clear();
                    WriteMessage(failure);
                }
                stage = Stage::Writing;
                writer.AddRow(row);
                stage = Stage::Searching;
                progress.RowFinished(index);
            },
            [&progress] { progress.Tick(); });
        progress.Clear();
        stage = Stage::Writing;
        writer.Finish();
    } catch (const std::bad_alloc&) {
        progress.Clear();
        writer.KeepFinishedRows();
        throw AppError(NotEnoughMemoryText(stage));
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
