// velmora-extract when threads cannot be made, and on a terminal: the progress line never runs into
// the report, and control bytes of file names never reach the terminal raw.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "../core/TempDir.h"
#include "RunExtract.h"

namespace velmora {
namespace {

using testing::RunExtract;
using testing::RunResult;
using testing::TempDir;

using Args = std::vector<std::string>;

// Sets an environment variable for the runs of one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        if (const char* previous = std::getenv(name)) {
            m_previous = previous;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (m_previous) {
            setenv(m_name, m_previous->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_previous;
};

// Files with differing numbers of links, as many as a parallel search spreads over its threads.
std::string WriteLinkFiles(const TempDir& dir, int files, int linksEach) {
    for (int file = 0; file < files; ++file) {
        std::string text;
        for (int link = 0; link < linksEach + file % 7; ++link) {
            text += "see http://site" + std::to_string(file) + ".example/page/" + std::to_string(link) + "\n";
        }
        dir.Write("tree/f" + std::to_string(file) + ".txt", text);
    }
    return dir / "tree";
}

TEST(Limits, ThreadsThatCannotBeMadeLeaveTheWorkToTheOthers) {
    TempDir dir;
    const std::string tree = WriteLinkFiles(dir, 60, 20);
    const RunResult single = RunExtract({"-j", "1", "-f", "csv", tree});
    ASSERT_EQ(single.exitCode, 0);
    const std::string options = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // The address checks insist on coming first among preloaded libraries; the stand-in must not.
    const ScopedEnvironment asan("ASAN_OPTIONS", options + (options.empty() ? "" : ":") + "verify_asan_link_order=0");
    const ScopedEnvironment preload("LD_PRELOAD", FAIL_THREAD_CREATION_PATH);
    for (const char* allowed : {"0", "1", "3"}) {
        const ScopedEnvironment limit("VELMORA_TEST_THREADS_ALLOWED", allowed);
        const RunResult run = RunExtract({"-j", "8", "-f", "csv", tree});
        EXPECT_EQ(run.exitCode, 0) << allowed << " threads: " << run.err;
        EXPECT_EQ(run.err, "") << allowed;
        EXPECT_TRUE(run.out == single.out) << allowed << " threads";
    }
}

// Runs velmora-extract with standard output and standard error on one pseudo-terminal, reading
// slowly like a busy terminal, so that the run lasts long enough for the progress line to show.
struct TerminalRun {
    int exitCode = -1;
    std::string screen;
};

TerminalRun RunOnTerminal(const Args& args) {
    std::vector<std::string> copies{VELMORA_EXTRACT_PATH};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        alarm(testing::kRunLimitSeconds);
        execv(argv[0], argv.data());
        _exit(127);
    }
    TerminalRun run;
    if (child < 0) {
        return run;
    }
    char block[4096];
    for (;;) {
        const ssize_t size = read(terminal, block, sizeof block);
        if (size <= 0) {
            break;  // EIO once the program has ended and closed the terminal
        }
        run.screen.append(block, static_cast<size_t>(size));
        usleep(2000);
    }
    close(terminal);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    return run;
}

TEST(Terminal, ProgressLineIsErasedBeforeTheReportAndNamesAreEscaped) {
    TempDir dir;
    const std::string tree = WriteLinkFiles(dir, 1000, 200);
    const std::string hostileName = "\033]0;owned\a\033[2Jx";
    const std::string link = dir / hostileName;
    std::filesystem::create_symlink(dir / "nowhere", link);

    const TerminalRun run = RunOnTerminal({"-j", "1", "-f", "matches", link, tree});
    EXPECT_EQ(run.exitCode, 1);
    // The terminal is shown the name's control bytes as text...
    EXPECT_NE(run.screen.find(dir / "\\e]0;owned\\x07\\e[2Jx"), std::string::npos);
    EXPECT_EQ(run.screen.find(hostileName), std::string::npos);
    // ...and every progress line is erased before the next byte of the report.
    static const std::regex progressLine("\r\033\\[K\\d+/\\d+ files, [0-9.]+/[0-9.]+ MB");
    size_t lines = 0;
    for (auto match = std::sregex_iterator(run.screen.begin(), run.screen.end(), progressLine);
         match != std::sregex_iterator(); ++match) {
        ++lines;
        const size_t after = static_cast<size_t>(match->position() + match->length());
        EXPECT_EQ(run.screen.substr(after, 4), "\r\033[K") << "report bytes right after a progress line";
    }
    EXPECT_GT(lines, 0u) << "the run ended before a progress line was due";

    // Redirected, the message keeps every byte.
    const RunResult redirected = RunExtract({link});
    EXPECT_NE(redirected.err.find(hostileName), std::string::npos);
}

TEST(Terminal, ProgressLineCountsTheBytesOfArchives) {
    TempDir dir;
    WriteLinkFiles(dir, 400, 200);
    const std::string command = "cd '" + dir.Path() + "' && zip -q -r -0 tree.zip tree";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const TerminalRun run = RunOnTerminal({"-j", "1", "-d", "1", "-f", "matches", dir / "tree.zip"});
    EXPECT_EQ(run.exitCode, 0);
    // Member rows count the archive's bytes: the total is the archive's size, about 3 MB.
    static const std::regex progressLine("\r\033\\[K\\d+/400 files, ([0-9.]+)/([0-9.]+) MB");
    size_t lines = 0;
    for (auto match = std::sregex_iterator(run.screen.begin(), run.screen.end(), progressLine);
         match != std::sregex_iterator(); ++match) {
        ++lines;
        EXPECT_GT(std::stod((*match)[2]), 2.0) << match->str();
    }
    EXPECT_GT(lines, 0u) << "the run ended before a progress line was due";
}

}  // namespace
}  // namespace velmora
