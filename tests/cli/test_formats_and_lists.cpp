// The unique, JSON Lines and header-less CSV outputs and the --files-from lists, end to end, on files
// with odd names and matches holding every byte value.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../core/HostileFolder.h"
#include "CliTestSupport.h"
#include "RunExtract.h"

namespace velmora {
namespace {

using testing::Quoted;
using testing::ReadAll;
using testing::RunExtract;
using testing::RunResult;
using testing::TempDir;
using testing::WithoutTimes;

using Args = std::vector<std::string>;

Args Joined(Args first, const Args& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Every byte from 1 to 127 (so every control character and JSON escape), and UTF-8 beyond ASCII.
std::string AsciiAndUtf8() {
    std::string text;
    for (int byte = 1; byte < 128; ++byte) {
        text += static_cast<char>(byte);
    }
    return text + "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80";
}

// Every byte from 1 to 255: no UTF-8.
std::string EveryByte() {
    std::string text;
    for (int byte = 1; byte < 256; ++byte) {
        text += static_cast<char>(byte);
    }
    return text;
}

// The hostile folder, and beside it files whose names hold every byte a name can hold, each holding
// both texts above twice.
struct OddTree {
    TempDir dir;
    testing::HostileFolder hostile{dir};
    std::string names = MakeNames();

    std::string MakeNames() {
        std::string ascii;
        std::string high;
        for (int byte = 1; byte < 256; ++byte) {
            if (byte != '/') {
                (byte < 128 ? ascii : high) += static_cast<char>(byte);
            }
        }
        const std::string content = "<" + AsciiAndUtf8() + ">" + EveryByte() + "<" + AsciiAndUtf8() + ">" + EveryByte();
        for (const std::string& name : {ascii, high, std::string("caf\xc3\xa9 \"\\\t")}) {
            dir.Write("names/" + name, content);
        }
        return dir / "names";
    }
};

std::string WriteFile(const TempDir& dir, const std::string& name, const std::string& bytes) {
    return dir.Write(name, bytes);
}

// The JSON Lines report read back by Python's json module gives every byte of the text report: names,
// matches, counts, status, with the error of a failed row beside it.
TEST(JsonLines, ReadByPythonGivesTheTextReport) {
    const OddTree tree;
    const std::string script = std::string(VELMORA_SOURCE_DIR) + "/tests/cli/jsonl_to_text.py";
    Args entries{tree.hostile.Folder(), tree.names};
    struct stat info {};
    const char* unreadable = "/proc/sys/vm/drop_caches";  // a regular file even root cannot read
    const bool withUnreadable = stat(unreadable, &info) == 0 && access(unreadable, R_OK) != 0;
    if (withUnreadable) {
        entries.push_back(unreadable);
    }
    const Args searches[] = {
        {},
        {"-t", "Custom Text", "-x", AsciiAndUtf8()},
        {"-t", "Custom Text", "-x", EveryByte()},
    };
    for (const Args& search : searches) {
        const TempDir work;  // outside the searched tree, which its links to the parent folder reach
        const std::string jsonl = work / "report.jsonl";
        const RunResult json = RunExtract(Joined(Joined(search, {"-f", "jsonl", "-j", "2"}), entries), {}, jsonl);
        const RunResult text = RunExtract(Joined(Joined(search, {"-j", "2"}), entries));
        EXPECT_EQ(json.exitCode, 1);  // the FIFO, the socket and the link to /dev/zero
        ASSERT_EQ(text.exitCode, 1);
        EXPECT_EQ(text.out.find("Matches found: 2\r\n") != std::string::npos, !search.empty());

        const std::string rebuilt = work / "rebuilt.txt";
        const std::string errors = work / "errors.txt";
        const std::string command =
            "python3 " + Quoted(script) + " " + Quoted(jsonl) + " >" + Quoted(rebuilt) + " 2>" + Quoted(errors);
        ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(errors);
        EXPECT_TRUE(WithoutTimes(ReadAll(rebuilt)) == WithoutTimes(text.out)) << "searched with " << search.size();
        EXPECT_EQ(ReadAll(errors),
                  withUnreadable ? "Cannot open file \"" + std::string(unreadable) + "\". Permission denied\n" : "");
    }
}

TEST(UniqueMatches, DistinctMatchesWithOccurrencesAndFilesInOrderFound) {
    TempDir dir;
    const std::string a = WriteFile(dir, "a.txt", "http://x/ HTTP://X/ http://y/\tline\nhttp://x/");
    const std::string b = WriteFile(dir, "b\nc.txt", "http://y/ http://z/ \xe9\xff");
    const std::string empty = WriteFile(dir, "e.txt", "");
    for (const char* jobs : {"1", "2"}) {
        const RunResult run = RunExtract({"-f", "unique", "-j", jobs, a, empty, b, a, dir / "gone"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "4\t2\thttp://x/\n2\t2\tHTTP://X/\n3\t3\thttp://y/\n1\t1\thttp://z/\n");
    }
    // A custom text holding a line end or a tab is written as it is.
    const std::string c = WriteFile(dir, "c.txt", "a\nb\tc\xe9 A\nB\tC\xe9 a\nb\tc\xe9");
    const RunResult custom = RunExtract({"-f", "unique", "-t", "Custom Text", "-x", "a\nb\tc\xe9", c});
    EXPECT_EQ(custom.out, "2\t1\ta\nb\tc\xe9\n1\t1\tA\nB\tC\xe9\n");
    // No rows: an empty report.
    const RunResult none = RunExtract({"-f", "unique", dir / "gone"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
}

TEST(CsvWithoutHeader, IsTheCsvReportWithoutItsFirstLine) {
    const OddTree tree;
    const RunResult csv = RunExtract({"-f", "csv", tree.names, tree.hostile.Folder()});
    const RunResult bare = RunExtract({"-f", "csv", "--no-header", tree.names, tree.hostile.Folder()});
    EXPECT_EQ(bare.exitCode, csv.exitCode);
    EXPECT_EQ("File name;Matches found;Matches\r\n" + bare.out, csv.out);
    // No rows at all: nothing.
    EXPECT_EQ(RunExtract({"-f", "csv", "--no-header", tree.dir / "gone"}).out, "");
}

// A list's entries count exactly as the same paths given after those of the command line.
TEST(FileLists, EntriesAreSearchedLikePathsOnTheCommandLine) {
    TempDir dir;
    const std::string file = dir.Write("f.txt", "http://f/\n");
    const std::string inD = dir.Write("D/a.html", "http://a/ http://b/");
    const std::string inE = dir.Write("E/sub/b.txt", "http://c/");
    dir.Write("cr\r", "http://cr/");
    const Args before{dir / "E"};
    const Args listed{dir / "D", file, dir / "X", dir / "cr\r", "", dir / "E/"};
    std::string lines;
    std::string nulls;
    for (const std::string& entry : listed) {
        lines += entry + "\n";
        nulls += entry + '\0';
    }
    const RunResult expected = RunExtract(Joined(before, listed));
    ASSERT_EQ(expected.exitCode, 1);  // X and the empty entry name nothing
    const struct {
        const char* name;
        Args options;
        std::string stdinBytes;
    } cases[] = {
        {"lines in a file", {"--files-from", WriteFile(dir, "list", lines)}, ""},
        {"lines, the last without its end",
         {"--files-from", WriteFile(dir, "cut", lines.substr(0, lines.size() - 1))},
         ""},
        {"NULs in a file", {"--files-from", WriteFile(dir, "list0", nulls), "-0"}, ""},
        {"lines from standard input", {"--files-from", "-"}, lines},
        {"NULs from standard input", {"--null", "--files-from=-"}, nulls},
    };
    for (const auto& c : cases) {
        const std::string input = dir.Write("stdin", c.stdinBytes);
        const RunResult run = RunExtract(Joined(c.options, before), {}, {}, input);
        EXPECT_EQ(run.exitCode, expected.exitCode) << c.name;
        EXPECT_EQ(WithoutTimes(run.out), WithoutTimes(expected.out)) << c.name;
        EXPECT_EQ(run.err, expected.err) << c.name;
    }
}

TEST(FileLists, HostileNamesInANulList) {
    const OddTree tree;
    std::string list;
    Args paths;
    for (const auto& row : tree.hostile.Rows()) {
        paths.push_back(row.path);
    }
    for (const std::string& path : tree.hostile.NotFiles()) {
        paths.push_back(path);
    }
    for (const std::string& path : paths) {
        list += path + '\0';
    }
    const std::string listFile = tree.dir.Write("hostile.list", list);
    const RunResult fromList = RunExtract({"-f", "jsonl", "-0", "--files-from", listFile});
    const RunResult fromArgs = RunExtract(Joined({"-f", "jsonl"}, paths));
    EXPECT_EQ(fromList.exitCode, 1);
    EXPECT_EQ(WithoutTimes(fromList.out), WithoutTimes(fromArgs.out));
    EXPECT_EQ(fromList.err, fromArgs.err);
    EXPECT_EQ(std::count(fromList.out.begin(), fromList.out.end(), '\n'), long(tree.hostile.Rows().size()));
}

TEST(FileLists, EmptyAndUnreadableLists) {
    TempDir dir;
    const std::string empty = dir.Write("empty.list", "");
    const RunResult text = RunExtract({"--files-from", empty});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(RunExtract({"-f", "csv", "--files-from", "-"}).out, "File name;Matches found;Matches\r\n");

    const std::string real = std::filesystem::canonical(dir.Path()).string();
    const struct {
        std::string list;
        std::string err;
    } cases[] = {
        {"missing.list", "Cannot open file \"" + real + "/missing.list\". No such file or directory\n"},
        {".", "Cannot open file \"" + real + "\". Is a directory\n"},
    };
    for (const auto& c : cases) {
        const RunResult run = RunExtract({"--files-from", c.list, "-o", "never.txt"}, dir.Path());
        EXPECT_EQ(run.exitCode, 1) << c.list;
        EXPECT_EQ(run.out, "") << c.list;
        EXPECT_EQ(run.err, c.err) << c.list;
        EXPECT_FALSE(std::filesystem::exists(dir / "never.txt"));
    }
    // A list on standard input that cannot be read is named as standard input, not as a file "-".
    const RunResult fromDirectory = RunExtract({"--files-from", "-"}, dir.Path(), {}, "/");
    EXPECT_EQ(fromDirectory.exitCode, 1);
    EXPECT_EQ(fromDirectory.err, "Cannot read standard input. Is a directory\n");
}

}  // namespace
}  // namespace velmora
