// velmora-extract against hostile input: a searched folder of special files, link loops, deep and
// over-long paths and file names no report may alter; sparse and match-packed files; reports that
// cannot be written; broken language files. Every run must end (RunExtract kills a hang), exit
// as documented, name what failed, and keep every other file's results.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../core/HostileFolder.h"
#include "../core/TempDir.h"
#include "CsvReader.h"
#include "RunExtract.h"

namespace velmora {
namespace {

using testing::CsvRecord;
using testing::ReadAll;
using testing::ReadCsv;
using testing::RunExtract;
using testing::RunResult;
using testing::TempDir;

using Args = std::vector<std::string>;
using Records = std::vector<CsvRecord>;

// The CSV report's rows without its header, sorted: where the OS decides the listing order, only
// the set of rows is fixed.
Records SortedCsvRows(const std::string& csv) {
    const auto records = ReadCsv(csv);
    if (!records || records->empty()) {
        ADD_FAILURE() << "not a CSV report:\n" << csv;
        return {};
    }
    EXPECT_EQ(records->front(), (CsvRecord{"File name", "Matches found", "Matches"}));
    Records rows(records->begin() + 1, records->end());
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(start, text.size()) << "the last line has no line end";
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string Block(const std::string& path, const std::string& count, const std::string& status,
                  const std::vector<std::string>& matches) {
    std::string block = "File name: " + path + "\r\nMatches found: " + count +
                        "\r\nTime elapsed: T\r\nStatus: " + status + "\r\nMatches:\r\n\r\n";
    for (const std::string& match : matches) {
        block += match + "\r\n";
    }
    return block + "-\r\n";
}

std::string WithoutTimes(const std::string& report) {
    static const std::regex searchedTime("Time elapsed: \\d+:\\d\\d:\\d\\d:\\d+\r\n");
    return std::regex_replace(report, searchedTime, "Time elapsed: T\r\n");
}

// The CSV rows a search of the hostile folder must give: the matches of a row joined by LF.
Records ExpectedCsvRows(const testing::HostileFolder& hostile) {
    Records rows;
    for (const auto& row : hostile.Rows()) {
        std::string joined;
        for (const std::string& match : row.matches) {
            joined += (joined.empty() ? "" : "\n") + match;
        }
        rows.push_back({row.path, row.count, joined});
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST(Hostile, SearchedFolderOfSpecialFilesLinkLoopsDeepPathsAndOddNames) {
    TempDir dir;
    const testing::HostileFolder hostile(dir);
    std::string errors;
    for (const std::string& path : hostile.NotFiles()) {
        errors += "\"" + path + "\" is not a file/folder.\n";
    }

    const RunResult csv = RunExtract({"-j", "4", "-f", "csv", hostile.Folder()});
    EXPECT_EQ(csv.exitCode, 1);
    EXPECT_EQ(SortedLines(csv.err), SortedLines(errors));
    EXPECT_EQ(SortedCsvRows(csv.out), ExpectedCsvRows(hostile));

    // The text report holds every name byte for byte, and nothing besides the rows' blocks.
    const RunResult text = RunExtract({"-j", "4", hostile.Folder()});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(SortedLines(text.err), SortedLines(errors));
    const std::string report = WithoutTimes(text.out);
    size_t blockBytes = 0;
    for (const auto& row : hostile.Rows()) {
        const std::string block = Block(row.path, row.count, "Done.", row.matches);
        EXPECT_NE(report.find(block), std::string::npos) << row.path;
        blockBytes += block.size();
    }
    EXPECT_EQ(report.size(), blockBytes);
}

TEST(Hostile, SparseFileOfTwoGigabytesIsReadWhole) {
#ifdef __SANITIZE_ADDRESS__
    // Under the address checks the tool takes minutes over 2 GB; the plain build runs this case.
    GTEST_SKIP() << "2 GB under the address checks";
#endif
    TempDir dir;
    const std::string before = dir.Write("before.txt", "http://before.example/");
    // A hole of 2 GiB reads as zero bytes; the link behind it lies past every 31-bit offset.
    const std::string sparse = dir / "sparse.bin";
    const std::string tail = "http://after.hole/";
    const int file = open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(ftruncate(file, off_t{1} << 31), 0);
    ASSERT_EQ(pwrite(file, tail.data(), tail.size(), off_t{1} << 31), static_cast<ssize_t>(tail.size()));
    close(file);
    const std::string after = dir.Write("after.txt", "http://after.example/");

    const RunResult run = RunExtract({"-j", "1", "-f", "csv", before, sparse, after});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "File name;Matches found;Matches\r\n\"" + before + "\";\"1\";\"http://before.example/\"\r\n\"" +
                           sparse + "\";\"1\";\"" + tail + "\"\r\n\"" + after +
                           "\";\"1\";\"http://after.example/\"\r\n");
}

TEST(Hostile, TenMillionMatchesInOneFile) {
    TempDir dir;
    constexpr size_t kMatches = 10'000'000;
    const std::string packed = dir.Write("packed.txt", std::string(kMatches, 'a'));
    const std::string other = dir.Write("other.txt", "b A b");
    const std::string output = dir / "report.csv";

    const RunResult run = RunExtract({"-t", "Custom Text", "-x", "a", "-f", "csv", "-o", output, packed, other});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    std::string matches;
    matches.reserve(2 * kMatches);
    for (size_t i = 0; i < kMatches; ++i) {
        matches += i == 0 ? "a" : "\na";
    }
    const std::string expected = "File name;Matches found;Matches\r\n\"" + packed + "\";\"10000000\";\"" + matches +
                                 "\"\r\n\"" + other + "\";\"1\";\"A\"\r\n";
    EXPECT_TRUE(ReadAll(output) == expected);  // 20 MB: no dump on failure
}

TEST(Hostile, ReportThatCannotBeWritten) {
    TempDir dir;
    const std::string file = dir.Write("a.txt", "http://a.example/");
    const struct {
        const char* name;
        Args options;
        std::string stdoutPath;
        int exitCode;  // 2: found before the search
        std::string error;
    } cases[] = {
        {"output file on a full device",
         {"-o", "/dev/full"},
         "",
         1,
         "Cannot write file \"/dev/full\". No space left on device\n"},
        {"standard output on a full device",
         {},
         "/dev/full",
         1,
         "Cannot write standard output. No space left on device\n"},
        {"output file in a missing folder",
         {"-o", dir / "missing/report.txt"},
         "",
         2,
         "Cannot create file \"" + (dir / "missing/report.txt") + "\". No such file or directory\n"},
        {"output file that is a folder",
         {"-o", dir.Path()},
         "",
         2,
         "Cannot create file \"" + dir.Path() + "\". Is a directory\n"},
    };
    for (const auto& c : cases) {
        Args args = c.options;
        args.push_back(file);
        const RunResult run = RunExtract(args, {}, c.stdoutPath);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(run.err, c.error) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(Hostile, BrokenLanguageFiles) {
    TempDir dir;
    const std::string file = dir.Write("a.txt", "http://a.example/");
    const std::string gone = dir / "gone";
    const std::string megabyte(1 << 20, 'x');
    const std::string searched = Block(file, "1", "Fertig.", {"http://a.example/"});
    const struct {
        const char* name;
        std::string language;
        std::string out;
        std::string err;  // empty: the run stops with a short message naming the path and the entry
    } cases[] = {
        // The file named before the entry that cannot be reported is still searched and reported.
        {"conversions beyond the path", "msgIsNotFileFolder=%d %s %n\r\nmsgDone=Fertig.\r\n", searched, ""},
        {"a megabyte ending in a conversion", "msgIsNotFileFolder=" + megabyte + "%n\r\n",
         Block(file, "1", "", {"http://a.example/"}), ""},
        {"a megabyte with the path", "msgIsNotFileFolder=" + megabyte + " %s\r\nmsgDone=Fertig.\r\n", searched,
         megabyte + " " + gone + "\n"},
        // A zero byte ends the file: msgDone behind it is read as missing, hence empty.
        {"a zero byte", "msgIsNotFileFolder=gone: %s\r\n" + std::string(1, '\0') + "msgDone=Fertig.\r\n",
         Block(file, "1", "", {"http://a.example/"}), "gone: " + gone + "\n"},
    };
    for (const auto& c : cases) {
        const std::string language = dir.Write("test.lng", c.language);
        const RunResult run = RunExtract({"--language", language, file, gone});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(WithoutTimes(run.out) == c.out) << c.name;
        if (c.err.empty()) {
            EXPECT_LT(run.err.size(), 400u) << c.name;
            EXPECT_NE(run.err.find("\"" + gone + "\""), std::string::npos) << c.name << ": " << run.err;
            EXPECT_NE(run.err.find("msgIsNotFileFolder"), std::string::npos) << c.name << ": " << run.err;
        } else {
            EXPECT_TRUE(run.err == c.err) << c.name;
        }
    }
}

}  // namespace
}  // namespace velmora
