// The README's recipe for runs spread over job slots and machines: a NUL-separated file list cut into
// batches by GNU parallel, each batch searched by velmora-extract --files-from in its own job slot,
// the outputs joined in batch order. Joined, they must be byte for byte the output of one run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../core/HostileFolder.h"
#include "CliTestSupport.h"
#include "RunExtract.h"

namespace velmora {
namespace {

using testing::Quoted;
using testing::ReadAll;
using testing::TempDir;
using testing::WithoutTimes;

// Runs a command line of the POSIX shell; its wait status.
int Shell(const std::string& command) {
    return std::system(command.c_str());
}

TEST(ParallelRecipe, BatchesInTwoJobSlotsGiveTheOutputOfOneRun) {
    TempDir dir;
    const testing::HostileFolder hostile(dir);
    for (int i = 0; i < 60; ++i) {
        std::string content;
        for (int k = 0; k < i % 7; ++k) {
            content += "x http://h" + std::to_string(i % 9) + ".org/p" + std::to_string(k) + "?\xe9 ";
        }
        dir.Write("H/many/d" + std::to_string(i % 4) + "/f" + std::to_string(i), content);
    }
    const TempDir work;  // outside the searched tree, which its links to the parent folder reach
    const std::string list = work / "files.list";
    // The list: every regular file once, then the paths that are neither file nor folder, which stay
    // error messages in their batch.
    ASSERT_EQ(Shell("find " + Quoted(hostile.Folder()) + " -type f -print0 > " + Quoted(list)), 0);
    std::string notFiles;
    for (const std::string& path : hostile.NotFiles()) {
        notFiles += path + '\0';
    }
    const std::string listed = ReadAll(list) + notFiles;
    work.Write("files.list", listed);
    ASSERT_GT(std::count(listed.begin(), listed.end(), '\0'), 70);

    const std::string extract = VELMORA_EXTRACT_PATH;
    for (const char* format : {"-f text", "-f matches", "-f csv --no-header", "-f jsonl"}) {
        const std::string merged = work / "merged";
        const std::string errors = work / "errors";
        const std::string recipe = "parallel --pipe --recend '\\0' -N 7 --keep-order -j 2 " + extract +
                                   " --files-from - -0 " + format + " < " + Quoted(list) + " > " + Quoted(merged) +
                                   " 2> " + Quoted(errors);
        // Each batch that holds one of the paths that are no file ends with status 1.
        const int status = Shell(recipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) >= 1 && WEXITSTATUS(status) <= 3) << ReadAll(errors);

        const std::string single = work / "single";
        const std::string command = extract + " --files-from " + Quoted(list) + " -0 " + format;
        EXPECT_EQ(WEXITSTATUS(Shell(command + " > " + Quoted(single) + " 2>/dev/null")), 1) << format;
        const std::string one = ReadAll(single);
        EXPECT_GT(one.size(), 1000u) << format;
        EXPECT_TRUE(WithoutTimes(ReadAll(merged)) == WithoutTimes(one)) << format;
        // The same messages, in whatever order the batches ended.
        const std::string messages = ReadAll(errors);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 3) << messages;
    }
}

}  // namespace
}  // namespace velmora
