// velmora-extract over folder trees as users hand them over: deeper than a small stack, reachable by a
// million routes through links, with folders that cannot be listed; and files that report no size.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../core/HostileFolder.h"
#include "../core/TempDir.h"
#include "../core/Unprivileged.h"
#include "CsvReader.h"
#include "RunExtract.h"

namespace velmora {
namespace {

using testing::CsvRecord;
using testing::ReadCsv;
using testing::RunExtract;
using testing::RunResult;
using testing::TempDir;

// The rows of a CSV report without its header.
std::vector<CsvRecord> CsvRows(const std::string& csv) {
    const auto records = ReadCsv(csv);
    // A missing or empty parse is recorded with ADD_FAILURE because gtest's fatal ASSERT macros
    // need a void function. The test goes on with no rows, so its own comparison fails as well.
    if (!records || records->empty()) {
        ADD_FAILURE() << "not a CSV report:\n" << csv;
        return {};
    }
    return {records->begin() + 1, records->end()};
}

TEST(Walk, DeepTreeOnASmallStack) {
    TempDir dir;
    const testing::NestedFolders nest(dir.Path(), "d", 1500, "http://deep.example/");
    // The last argument is 256 KiB, or 262144 bytes. Spread over 1500 levels that is under 175
    // bytes each, so a walk that took a sizeable stack frame per folder could not finish.
    const RunResult run = RunExtract({"-f", "csv", dir.Path()}, {}, {}, 256 << 10);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(CsvRows(run.out), (std::vector<CsvRecord>{{nest.FilePath(), "1", "http://deep.example/"}}));
}

// Folder i holds file.txt, folder a (folder i + 1) and b, a link to a: 2^20 routes lead to the last
// of the 21 folders, and each file gives one row.
TEST(Walk, DiamondOfLinksGivesEachFileOnce) {
    TempDir dir;
    std::string folder = "diamond";
    for (int level = 0; level <= 20; ++level) {
        dir.Write(folder + "/file.txt", "http://level" + std::to_string(level) + ".example/");
        // The last folder gets only its file, which ends the chain: 21 files, but 20 pairs of a
        // and b.
        if (level < 20) {
            std::filesystem::create_directory(dir / (folder + "/a"));
            // The target is relative, so it resolves from the folder that holds b and reaches the
            // a beside it.
            ASSERT_EQ(symlink("a", (dir / (folder + "/b")).c_str()), 0);
            folder += "/a";
        }
    }
    const RunResult run = RunExtract({"-f", "matches", dir / "diamond"});
    EXPECT_EQ(run.exitCode, 0);
    std::vector<std::string> links;
    for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
        links.push_back(run.out.substr(start, end - start));
    }
    // Both lists are sorted, so the order of the walk does not matter. The expected one needs it
    // too, as text order puts level10 before level2.
    std::sort(links.begin(), links.end());
    std::vector<std::string> expected;
    for (int level = 0; level <= 20; ++level) {
        expected.push_back("http://level" + std::to_string(level) + ".example/");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(links, expected);
}

TEST(Walk, FoldersThatCannotBeListedAreNamedAndFailTheRun) {
    TempDir dir;
    const testing::LockedFolders locked(dir);
    const std::optional<std::string> result = testing::RunUnprivileged([&]() -> std::optional<std::string> {
        if (locked.PermissionsIgnored()) {
            return std::nullopt;
        }
        const RunResult run = RunExtract({"-f", "csv", locked.Folder()});
        // The callback hands back a single string, so the three results are joined with NUL bytes.
        // The report must hold none itself, while the messages come last and could.
        return std::to_string(run.exitCode) + '\0' + run.out + '\0' + run.err;
    });
    if (!result) {
        GTEST_SKIP() << "no process here is bound by folder permissions";
    }
    // For "1\0csv\0err" outStart is 2 and errStart is 6, and the report is the 3 bytes from 2. A
    // separator that is not found gives npos + 1, which wraps to 0, so the assertion below stops
    // the test before any substr.
    const size_t outStart = result->find('\0') + 1;
    const size_t errStart = result->find('\0', outStart) + 1;
    ASSERT_GT(errStart, outStart) << *result;
    EXPECT_EQ(result->substr(0, outStart - 1), "1");
    std::vector<CsvRecord> rows = CsvRows(result->substr(outStart, errStart - 1 - outStart));
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<CsvRecord>{{locked.Files()[0], "1", "http://a.example/"},
                                            {locked.Files()[1], "1", "http://z.example/"}}));
    std::vector<std::string> errors;
    const std::string err = result->substr(errStart);
    for (size_t start = 0, end; (end = err.find('\n', start)) != std::string::npos; start = end + 1) {
        errors.push_back(err.substr(start, end - start));
    }
    std::sort(errors.begin(), errors.end());
    std::vector<std::string> expected;
    // Only the messages are sorted, so Locked() has to name its folders in ascending order.
    for (const std::string& folder : locked.Locked()) {
        expected.push_back("Cannot open folder \"" + folder + "\". Permission denied.");
    }
    EXPECT_EQ(errors, expected);
}

TEST(Walk, FileThatReportsNoSizeIsSearched) {
    struct stat info {};
    // The case needs a file whose stat size is 0 although reading it yields text, as is usual
    // under /proc.
    if (stat("/proc/version", &info) != 0 || info.st_size != 0) {
        GTEST_SKIP() << "/proc/version is missing or reports its size here";
    }
    // Every "linux" in any case, as the text holds it.
    const std::string text = testing::ReadAll("/proc/version");
    std::string expected;
    for (size_t at = 0; at + 5 <= text.size(); ++at) {
        std::string word = text.substr(at, 5);
        std::string lower = word;
        // The unsigned char parameter matters: tolower is undefined for negative values other than
        // EOF.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower == "linux") {
            expected += word + "\n";
            // With the loop's own ++at this steps over all 5 bytes of the match: one found at 0
            // resumes at 5.
            at += 4;
        }
    }
    // Without a match here, a run that skipped the file and printed nothing would pass the
    // comparison.
    ASSERT_NE(expected, "");
    const RunResult run = RunExtract({"-t", "Custom Text", "-x", "linux", "-f", "matches", "/proc/version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, expected);
}

}  // namespace
}  // namespace velmora
