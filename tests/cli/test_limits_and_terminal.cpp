// velmora-extract when threads cannot be made, and on a terminal: the progress line never runs into
// the report, and control bytes of file names never reach the terminal raw.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

// At one job a large file is read by a second thread while the first searches; where no thread
// can be made, the one there reads it as well and finds the same.
TEST(Limits, LargeFileAtOneJobWithoutAThreadToReadIt) {
    TempDir dir;
    std::string text;
    for (int line = 0; text.size() < (size_t{10} << 20); ++line) {
        text += "line " + std::to_string(line) + " see http://site.example/" + std::to_string(line % 977) +
                " or call 555-" + std::to_string(line % 10000) + "\n";
    }
    const std::string path = dir.Write("large.txt", text);
    for (const char* type : {"http://", "phone"}) {
        const RunResult read = RunExtract({"-j", "1", "-t", type, "-f", "matches", "-n", "-b", path});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        const std::string options = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        const ScopedEnvironment asan("ASAN_OPTIONS",
                                     options + (options.empty() ? "" : ":") + "verify_asan_link_order=0");
        const ScopedEnvironment preload("LD_PRELOAD", FAIL_THREAD_CREATION_PATH);
        const ScopedEnvironment limit("VELMORA_TEST_THREADS_ALLOWED", "0");
        const RunResult alone = RunExtract({"-j", "1", "-t", type, "-f", "matches", "-n", "-b", path});
        EXPECT_EQ(alone.exitCode, 0) << alone.err;
        EXPECT_EQ(alone.err, "");
        EXPECT_TRUE(alone.out == read.out) << type;
        EXPECT_GT(read.out.size(), text.size() / 10) << type;
    }
}

// The address checks of a sanitized build reserve more address space than any limit a test sets.
bool AddressLimitsApply() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

// A file list is read as a stream: memory holds a batch of it, not the whole list, and the rows
// keep its order; a list without separators ends with a message, not with all of memory.
TEST(Limits, FileListOfAnyLengthInBoundedMemory) {
    if (!AddressLimitsApply()) {
        GTEST_SKIP() << "address-space limits do not apply to a sanitized build";
    }
    TempDir dir;
    dir.Write("one.txt", "http://one.example/\n");
    dir.Write("two.txt", "http://two.example/\n");
    constexpr int kEntries = 300'000;
    std::string list;
    std::string expected;
    for (int entry = 0; entry < kEntries; ++entry) {
        list += entry % 3 == 2 ? "two.txt\n" : "one.txt\n";
        expected += entry % 3 == 2 ? "http://two.example/\n" : "http://one.example/\n";
    }
    const std::string listFile = dir.Write("list", list);
    const rlim_t limit = rlim_t{30'000} << 10;
    const RunResult run =
        RunExtract({"-j", "1", "-f", "matches", "--files-from", "-"}, dir.Path(), {}, listFile, 0, limit);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out == expected);

    const RunResult endless = RunExtract({"--files-from", "/dev/zero"}, {}, {}, {}, 0, rlim_t{1'000'000} << 10);
    EXPECT_EQ(endless.exitCode, 1);
    EXPECT_EQ(endless.err, "Cannot read file \"/dev/zero\". An entry is longer than 4194304 bytes\n");
    const RunResult endlessInput = RunExtract({"--files-from", "-"}, {}, {}, "/dev/zero", 0, rlim_t{1'000'000} << 10);
    EXPECT_EQ(endlessInput.exitCode, 1);
    EXPECT_EQ(endlessInput.err, "Cannot read standard input. An entry is longer than 4194304 bytes\n");
}

// Where no memory may be executed the pattern library's JIT compiler cannot run and the search runs
// on its interpreter: still in time linear in the line, however dense the matches (in quadratic time
// it would not end before the run's time limit), with the same matches, and said once. Under an
// address-space limit, too, the search stays linear.
TEST(Limits, WithoutTheJitADenseLineStaysLinear) {
    TempDir dir;
    std::string line;
    constexpr int kLinks = 1'000'000;
    for (int link = 0; link < kLinks; ++link) {
        line += "http://a" + std::to_string(link) + ".example/x ";
    }
    dir.Write("dense.txt", line);
    const Args args{"-f", "csv", dir / "dense.txt", dir / "dense.txt"};
    const RunResult normal = RunExtract(args);
    ASSERT_EQ(normal.exitCode, 0) << normal.err;
    EXPECT_EQ(normal.err, "");
    EXPECT_NE(normal.out.find(";\"" + std::to_string(kLinks) + "\";"), std::string::npos);
    {
        const std::string options = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        const ScopedEnvironment asan("ASAN_OPTIONS",
                                     options + (options.empty() ? "" : ":") + "verify_asan_link_order=0");
        const ScopedEnvironment preload("LD_PRELOAD", FAIL_EXECUTABLE_MEMORY_PATH);
        const RunResult withoutJit = RunExtract(args);
        ASSERT_EQ(withoutJit.exitCode, 0) << withoutJit.err;
        EXPECT_TRUE(withoutJit.out == normal.out);
        EXPECT_EQ(withoutJit.err,
                  "velmora-extract: the pattern library's JIT compiler cannot run here; searching without it, more "
                  "slowly\n");
    }
    if (AddressLimitsApply()) {
        const RunResult limited = RunExtract({"-j", "1", "-f", "csv", dir / "dense.txt", dir / "dense.txt"}, {}, {}, {},
                                             0, rlim_t{400'000} << 10);
        ASSERT_EQ(limited.exitCode, 0) << limited.err;
        EXPECT_TRUE(limited.out == normal.out);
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

// A name in the report on a terminal is shown escaped as in messages; into a file it keeps its bytes.
TEST(Terminal, NamesInTheReportAreEscaped) {
    TempDir dir;
    const std::string hostileName = "\033]0;owned\a\033[2Jx";
    const std::string file = dir.Write(hostileName, "http://a.example/\n");
    for (const char* format : {"text", "csv"}) {
        const TerminalRun run = RunOnTerminal({"-f", format, file});
        EXPECT_EQ(run.exitCode, 0) << format;
        EXPECT_EQ(run.screen.find('\033'), std::string::npos) << format;
        EXPECT_EQ(run.screen.find('\a'), std::string::npos) << format;
        EXPECT_NE(run.screen.find("\\e]0;owned\\x07\\e[2Jx"), std::string::npos) << format << ": " << run.screen;
        EXPECT_NE(RunExtract({"-f", format, file}).out.find(hostileName), std::string::npos) << format;
    }
}

TEST(Terminal, ProgressLineCountsTheBytesOfArchives) {
    TempDir dir;
    WriteLinkFiles(dir, 400, 200);
    const std::string command = "cd '" + dir.Path() + "' && zip -q -r -0 tree.zip tree";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const TerminalRun run = RunOnTerminal({"-j", "1", "-d", "1", "-f", "matches", dir / "tree.zip"});
    EXPECT_EQ(run.exitCode, 0);
    // Member rows count the archive's bytes: the total is the archive's size, about 3 MB, once.
    char archiveMegabytes[32];
    std::snprintf(archiveMegabytes, sizeof archiveMegabytes, "%.1f",
                  static_cast<double>(std::filesystem::file_size(dir / "tree.zip")) / (1024.0 * 1024.0));
    static const std::regex progressLine("\r\033\\[K\\d+/400 files, ([0-9.]+)/([0-9.]+) MB");
    size_t lines = 0;
    for (auto match = std::sregex_iterator(run.screen.begin(), run.screen.end(), progressLine);
         match != std::sregex_iterator(); ++match) {
        ++lines;
        EXPECT_GT(std::stod((*match)[2]), 2.0) << match->str();
        EXPECT_EQ((*match)[2].str(), archiveMegabytes) << match->str();
        EXPECT_LE(std::stod((*match)[1]), std::stod((*match)[2])) << match->str();
    }
    EXPECT_GT(lines, 0u) << "the run ended before a progress line was due";
}

}  // namespace
}  // namespace velmora
