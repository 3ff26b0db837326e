// velmora-extract's output file: checked before the search, its owner kept, never read by the run's
// own walk, written block by block in order, and removed (its former content kept) whatever signal ends the run; and a
// standard input closed before the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../core/TempDir.h"
#include "../core/Unprivileged.h"
#include "RunExtract.h"

namespace velmora {
namespace {

using testing::kUnprivilegedId;
using testing::ReadAll;
using testing::RunExtract;
using testing::RunResult;
using testing::TempDir;

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A search of the folder the report is written into lists neither the report nor the new file that
// becomes it, however often it runs: the rows are those of the other files, run after run.
TEST(OutputFile, IsNeverReadByItsOwnRun) {
    TempDir dir;
    std::string many;
    for (int i = 0; i < 20000; ++i) {
        many += "http://link" + std::to_string(i) + ".example/\n";
    }
    for (int i = 0; i < 40; ++i) {
        dir.Write("f" + std::to_string(i) + ".txt", many);
    }
    const RunResult expected = RunExtract({"-f", "csv", "."}, dir.Path());
    ASSERT_EQ(expected.exitCode, 0);
    for (int round = 0; round < 3; ++round) {
        const RunResult run = RunExtract({"-f", "csv", "-o", "report.csv", "."}, dir.Path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(ReadAll(dir / "report.csv") == expected.out) << "round " << round;
    }
    EXPECT_EQ(FolderNames(dir.Path()).size(), 41u);
}

// A report of many blocks, written while the next block is made, holds every block once and in
// order, in a file named with -o as on standard output.
TEST(OutputFile, AReportOfManyBlocksKeepsTheirOrder) {
    TempDir dir;
    std::string links;
    for (int i = 0; i < 200000; ++i) {
        links += "http://link" + std::to_string(i) + ".example/\n";
    }
    dir.Write("links.txt", links);
    const RunResult out = RunExtract({"-f", "matches", "links.txt"}, dir.Path());
    EXPECT_EQ(out.exitCode, 0) << out.err;
    EXPECT_TRUE(out.out == links);
    const RunResult file = RunExtract({"-f", "matches", "-o", "report.txt", "links.txt"}, dir.Path());
    EXPECT_EQ(file.exitCode, 0) << file.err;
    EXPECT_TRUE(ReadAll(dir / "report.txt") == links);
}

// Every signal that ends a program by default removes the new file: the report keeps its former
// content and nothing is left beside it.
TEST(OutputFile, EveryStopSignalRemovesTheNewFile) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 400000; ++i) {
        text += "http://n" + std::to_string(i) + ".example/ ";
    }
    const std::string many = dir.Write("in/many.txt", text);
    const std::string report = dir.MakeDir("out") + "/r.txt";
    for (const int signalNumber : {SIGTERM, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGXFSZ}) {
        dir.Write("out/r.txt", "former");
        const pid_t child =
            testing::StartExtractForSignal({"-j", "1", "-o", report, many, many, many, many, many, many}, signalNumber);
        usleep(100000);
        kill(child, signalNumber);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signalNumber) << ": finished before the signal";
        EXPECT_EQ(WTERMSIG(status), signalNumber);
        EXPECT_EQ(ReadAll(report), "former") << strsignal(signalNumber);
        EXPECT_EQ(FolderNames(dir / "out"), std::vector<std::string>{"r.txt"}) << strsignal(signalNumber);
    }
}

// In a folder where only owners may remove files (as /tmp), another user's file cannot be replaced:
// found before the search, as any output that cannot be written, and the file stays as it was.
TEST(OutputFile, AnotherUsersFileInAStickyFolderIsRefusedUpFront) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file of another user";
    }
    TempDir dir;
    chmod(dir.Path().c_str(), 0755);
    const std::string input = dir.Write("in.txt", "http://a.example/");
    const std::string sticky = dir.MakeDir("sticky");
    chmod(sticky.c_str(), 01777);
    const std::string report = dir.Write("sticky/report.txt", "root's");
    chmod(report.c_str(), 0666);
    const std::optional<std::string> result = testing::RunUnprivileged([&]() -> std::optional<std::string> {
        const RunResult run = RunExtract({"-o", report, input});
        if (run.exitCode == 127) {
            return std::nullopt;  // the program cannot be run from here
        }
        return std::to_string(run.exitCode) + " " + run.out + run.err;
    });
    if (!result) {
        GTEST_SKIP() << "cannot run velmora-extract as an unprivileged user here";
    }
    EXPECT_EQ(*result, "2 Cannot create file \"" + report + "\". Operation not permitted\n");
    EXPECT_EQ(ReadAll(report), "root's");
    EXPECT_EQ(FolderNames(sticky), std::vector<std::string>{"report.txt"});
}

// Root replacing a user's report leaves it the user's, with its permission bits.
TEST(OutputFile, RootKeepsTheOwnerOfTheFileItReplaces) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to replace another user's file";
    }
    TempDir dir;
    const std::string input = dir.Write("in.txt", "http://a.example/");
    const std::string report = dir.Write("report.txt", "the user's");
    ASSERT_EQ(chown(report.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    ASSERT_EQ(chmod(report.c_str(), 0640), 0);
    const RunResult run = RunExtract({"-f", "matches", "-o", report, input});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadAll(report), "http://a.example/\n");
    struct stat info {};
    ASSERT_EQ(stat(report.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kUnprivilegedId);
    EXPECT_EQ(info.st_gid, kUnprivilegedId);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A standard input closed by the caller is named as what it is, and no file the run opens (the -o
// file here) is read in its place.
TEST(FileLists, ClosedStandardInputIsNamed) {
    TempDir dir;
    const std::string report = dir / "report.txt";
    const std::string errors = dir / "errors.txt";
    const pid_t child = fork();
    if (child == 0) {
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        close(err);
        close(0);
        execl(VELMORA_EXTRACT_PATH, VELMORA_EXTRACT_PATH, "-o", report.c_str(), "--files-from", "-", nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadAll(errors), "Cannot read standard input. Bad file descriptor\n");
    EXPECT_FALSE(std::filesystem::exists(report));
}

}  // namespace
}  // namespace velmora
