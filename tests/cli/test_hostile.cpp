// velmora-extract against hostile input: special files and link loops in a searched folder, deep and
// over-long paths, file names no report may alter, empty, sparse and match-packed files, reports that
// cannot be written, and broken language files. Every run must end (RunExtract kills a hang), exit
// as documented, name what failed, and keep every other file's results.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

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

// A socket file is left behind once its socket is closed.
void MakeSocketFile(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    close(fd);
}

// Removes a folder and everything below it by descriptors, since a path into it may be too long for
// one call (std::filesystem gives up there).
void RemoveTreeAt(int parent, const char* name) {
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        unlinkat(parent, name, 0);
        return;
    }
    if (DIR* listing = fdopendir(folder)) {
        std::vector<std::pair<std::string, bool>> entries;
        while (const dirent* entry = readdir(listing)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                entries.emplace_back(entry->d_name, entry->d_type == DT_DIR);
            }
        }
        for (const auto& [entryName, isFolder] : entries) {
            if (isFolder) {
                RemoveTreeAt(dirfd(listing), entryName.c_str());
            } else {
                unlinkat(dirfd(listing), entryName.c_str(), 0);
            }
        }
        closedir(listing);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// depth folders named name, each inside the one before, below base, with one file at the bottom;
// made by descriptors, so the whole path may be longer than PATH_MAX. Removed again at the end.
class NestedFolders {
public:
    NestedFolders(std::string base, std::string name, int depth, const std::string& content)
        : m_base(std::move(base)), m_name(std::move(name)) {
        int folder = open(m_base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_file = m_base;
        for (int level = 0; level < depth && folder >= 0; ++level) {
            mkdirat(folder, m_name.c_str(), 0700);
            const int next = openat(folder, m_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(folder);
            folder = next;
            m_file += "/" + m_name;
        }
        m_file += "/bottom.txt";
        const int file = openat(folder, "bottom.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(file, 0);
        EXPECT_EQ(write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(file);
        close(folder);
    }
    ~NestedFolders() {
        const int base = open(m_base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        RemoveTreeAt(base, m_name.c_str());
        close(base);
    }
    NestedFolders(const NestedFolders&) = delete;
    NestedFolders& operator=(const NestedFolders&) = delete;

    const std::string& FilePath() const { return m_file; }

private:
    std::string m_base;
    std::string m_name;
    std::string m_file;
};

TEST(Hostile, SpecialFilesLinkLoopsAndOddNamesInASearchedFolder) {
    TempDir dir;
    const std::string above = dir.Write("above.txt", "http://above.example/\n");
    const std::string folder = dir.MakeDir("H");
    const std::string good = dir.Write("H/good.txt", "x http://good.example/1 y");
    const std::string empty = dir.Write("H/empty", "");
    ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
    MakeSocketFile(folder + "/socket");
    ASSERT_EQ(symlink("/dev/zero", (folder + "/zero").c_str()), 0);
    // Two links to the parent: without a guard against the descent path, every level doubles.
    ASSERT_EQ(symlink("..", (folder + "/up1").c_str()), 0);
    ASSERT_EQ(symlink("..", (folder + "/up2").c_str()), 0);
    const struct {
        std::string name;
        std::string link;
    } oddNames[] = {
        {"new\nline", "http://newline.example/"},    {"double\"quote", "http://quote.example/"},
        {"semi;colon", "http://semicolon.example/"}, {"percent%s", "http://percent-s.example/"},
        {"percent%n", "http://percent-n.example/"},  {"latin1-\xe9\xff\xfe", "http://bytes.example/"},
    };

    Records expectedRows = {
        {good, "1", "http://good.example/1"},
        {empty, "0", ""},
        {folder + "/up1/above.txt", "1", "http://above.example/"},
        {folder + "/up2/above.txt", "1", "http://above.example/"},
    };
    for (const auto& odd : oddNames) {
        expectedRows.push_back({dir.Write("H/" + odd.name, "<" + odd.link + ">"), "1", odd.link});
    }
    std::sort(expectedRows.begin(), expectedRows.end());
    const std::vector<std::string> expectedErrors =
        SortedLines("\"" + folder + "/fifo\" is not a file/folder.\n\"" + folder +
                    "/socket\" is not a file/folder.\n\"" + folder + "/zero\" is not a file/folder.\n");

    const RunResult csv = RunExtract({"-j", "4", "-f", "csv", folder});
    EXPECT_EQ(csv.exitCode, 1);
    EXPECT_EQ(SortedLines(csv.err), expectedErrors);
    EXPECT_EQ(SortedCsvRows(csv.out), expectedRows);

    // The text report holds every name byte for byte, and nothing besides the rows' blocks.
    const RunResult text = RunExtract({"-j", "4", folder});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(SortedLines(text.err), expectedErrors);
    const std::string report = WithoutTimes(text.out);
    size_t blockBytes = 0;
    for (const CsvRecord& row : expectedRows) {
        const std::string block = Block(row[0], row[1], "Done.", row[2].empty() ? Args{} : Args{row[2]});
        EXPECT_NE(report.find(block), std::string::npos) << row[0];
        blockBytes += block.size();
    }
    EXPECT_EQ(report.size(), blockBytes);
}

TEST(Hostile, DeepAndOverLongPathsAreSearched) {
    TempDir dir;
    const NestedFolders deep(dir.Path(), "d", 300, "http://deep.example/");
    // 25 levels of 200-byte names: a path of over 5,000 bytes, longer than PATH_MAX.
    const NestedFolders longPath(dir.Path(), std::string(200, 'n'), 25, "http://long.example/");
    ASSERT_GT(longPath.FilePath().size(), 4096u);

    const RunResult run = RunExtract({"-f", "csv", dir.Path()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    Records expected = {{deep.FilePath(), "1", "http://deep.example/"},
                        {longPath.FilePath(), "1", "http://long.example/"}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedCsvRows(run.out), expected);
}

TEST(Hostile, SparseFileOfTwoGigabytesIsReadWhole) {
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
        std::string error;
    } cases[] = {
        {"output file on a full device", {"-o", "/dev/full"}, "", "Stream write error\n"},
        {"standard output on a full device", {}, "/dev/full", "Stream write error\n"},
        {"output file in a missing folder",
         {"-o", dir / "missing/report.txt"},
         "",
         "Cannot create file \"" + (dir / "missing/report.txt") + "\". No such file or directory\n"},
        {"output file that is a folder",
         {"-o", dir.Path()},
         "",
         "Cannot create file \"" + dir.Path() + "\". Is a directory\n"},
    };
    for (const auto& c : cases) {
        Args args = c.options;
        args.push_back(file);
        const RunResult run = RunExtract(args, {}, c.stdoutPath);
        EXPECT_EQ(run.exitCode, 1) << c.name;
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
        {"conversions beyond the path", "msgIsNotFileFolder=%d %s %n\r\nmsgDone=Fertig.\r\n", "", ""},
        {"a megabyte ending in a conversion", "msgIsNotFileFolder=" + megabyte + "%n\r\n", "", ""},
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
