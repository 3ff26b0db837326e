/*
 * Runs the built velmora-extract as a child process on small trees of temporary files and compares
 * its exit status, standard output and standard error with the exact bytes expected. Text reports
 * first pass through WithoutTimes and are then matched against rows put together by Block, while
 * the other formats are compared as they are. The exit status tells the outcomes apart: 0 when all
 * went well, 1 when an entry was missing or unreadable but the rest was searched, 2 when the
 * command line or an output file was refused. The larger tests write thousands of links to check
 * the order and completeness of output under several threads and processes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../core/TempDir.h"
#include "RunExtract.h"

namespace velmora {
namespace {

using testing::ReadAll;
using testing::RunExtract;
using testing::RunResult;
using testing::TempDir;

using Args = std::vector<std::string>;

// A searched row's time depends on the machine; every other byte of a report does not.
std::string WithoutTimes(const std::string& report) {
    // The pattern asks for four groups of digits. The time "00:00:00" of a file that could not be
    // opened has three, so it stays in the report, and the test of the failed row can check it.
    static const std::regex searchedTime("Time elapsed: \\d+:\\d\\d:\\d\\d:\\d+\r\n");
    return std::regex_replace(report, searchedTime, "Time elapsed: T\r\n");
}

// Builds one row of the text report as the program must write it, with CR LF after every line,
// matches included. The count is passed on its own instead of being taken from the matches, and
// without matches the closing "-" follows the blank line directly.
std::string Block(const std::string& path, const std::string& count, const std::string& time, const std::string& status,
                  const std::vector<std::string>& matches) {
    std::string block = "File name: " + path + "\r\nMatches found: " + count + "\r\nTime elapsed: " + time +
                        "\r\nStatus: " + status + "\r\nMatches:\r\n\r\n";
    for (const std::string& match : matches) {
        block += match + "\r\n";
    }
    return block + "-\r\n";
}

// A small tree whose row order does not depend on how the OS lists folders: every folder holds
// one entry.
struct SmallTree {
    // Must stay the first member: members are initialised in the order of their declaration, and
    // the ones below write their files into this folder. It is also destroyed last.
    TempDir dir;
    std::string file = dir.Write("f.txt", "no links, but http:// alone\n");
    // Three matches: the quote ends the first, "<" ends the second, and the third repeats the
    // first, which the text, csv and matches formats keep. The second shows that upper case is
    // found and written unchanged and that ";" belongs to a link.
    std::string inD = dir.Write("D/a.html", "<a href=\"http://a.org/x\">HTTP://B.org/y?q=1;p</a>, http://a.org/x\n");
    std::string inE = dir.Write("E/sub/b.txt", "say \"http://c.net/\"\n");
    // Entries: a folder, a file, nothing, a folder with a trailing "/".
    Args entries{dir / "D", file, dir / "X", dir / "E/"};
};

TEST(Cli, TextReportOfFilesAndFolders) {
    const SmallTree tree;
    const RunResult run = RunExtract(tree.entries);
    EXPECT_EQ(run.exitCode, 1);  // the entry X names nothing
    EXPECT_EQ(run.err, "\"" + (tree.dir / "X") + "\" is not a file/folder.\n");
    // The directly named file comes first although the folder D stands before it on the command
    // line. The contents of folders follow, in the order in which the folders were named.
    EXPECT_EQ(WithoutTimes(run.out),
              Block(tree.file, "0", "T", "Done.", {}) +
                  Block(tree.inD, "3", "T", "Done.", {"http://a.org/x", "HTTP://B.org/y?q=1;p", "http://a.org/x"}) +
                  Block(tree.inE, "1", "T", "Done.", {"http://c.net/"}));
}

TEST(Cli, CsvAndMatchesFormats) {
    const SmallTree tree;
    // Only entries that exist, so unlike the test above these runs must end with status 0 and an
    // empty standard error.
    const Args entries{tree.file, tree.dir / "D", tree.dir / "E"};
    const struct {
        const char* format;
        std::string out;
    } cases[] = {
        {"csv", "File name;Matches found;Matches\r\n\"" + tree.file + "\";\"0\";\"\"\r\n\"" + tree.inD +
                    "\";\"3\";\"http://a.org/x\nHTTP://B.org/y?q=1;p\nhttp://a.org/x\"\r\n\"" + tree.inE +
                    "\";\"1\";\"http://c.net/\"\r\n"},
        {"matches", "http://a.org/x\nHTTP://B.org/y?q=1;p\nhttp://a.org/x\nhttp://c.net/\n"},
    };
    // The file without links still has a row in the csv report but leaves no trace in the matches
    // format. Within a csv field the matches are separated by a bare LF, while records end in CR
    // LF.
    for (const auto& c : cases) {
        Args args{"--format", c.format};
        args.insert(args.end(), entries.begin(), entries.end());
        const RunResult run = RunExtract(args);
        EXPECT_EQ(run.exitCode, 0) << c.format;
        EXPECT_EQ(run.err, "") << c.format;
        EXPECT_EQ(run.out, c.out) << c.format;
    }
}

TEST(Cli, SearchTypesByTextOrNumber) {
    TempDir dir;
    const std::string file = dir.Write(
        "mixed.txt", "mailto:Me@x.org call 0800-123 456 or 7; see A.B and axb; HTTP://h/ ftp://f/ caf\xe9t\xe9\n");
    const struct {
        Args options;
        std::string matches;
    } cases[] = {
        {{}, "HTTP://h/\n"},
        {{"-t", "HTTP://"}, "HTTP://h/\n"},
        {{"--type", "3"}, "HTTP://h/\n"},
        {{"-t", "ftp://"}, "ftp://f/\n"},
        {{"-t", "MailTo:"}, "mailto:Me@x.org\n"},
        {{"-t", "phone"}, "0800-123\n456\n"},
        {{"-t", "10"}, "0800-123\n456\n"},
        {{"-t", "Custom Text", "-x", "\xe9t\xe9"}, "\xe9t\xe9\n"},
        {{"-t", "Custom Text", "-x", "a.b"}, "A.B\n"},
        {{"-t", "custom link", "--text", "A.b"}, "A.B\n"},
        {{"-t", "12", "-x", ""}, ""},
        {{"-t", "wais:"}, ""},
    };
    for (const auto& c : cases) {
        // The options of the case come first, then the format and the file, so args[0] exists even
        // for the case without options.
        Args args = c.options;
        args.insert(args.end(), {"-f", "matches", file});
        const RunResult run = RunExtract(args);
        EXPECT_EQ(run.exitCode, 0) << args[0];
        EXPECT_EQ(run.out, c.matches) << (c.options.empty() ? "default" : c.options[1]);
    }
}

TEST(Cli, UsageErrors) {
    TempDir dir;
    const std::string file = dir.Write("a.txt", "http://a\n");
    // Some cases fix which complaint wins. "-0" alone reports the missing file, not that --null
    // lacks --files-from. "--files-from -" counts as naming input, so its case gets as far as the
    // complaint about --text. In "-0z" the letters are read as separate options, and only "-z" is
    // reported as unknown.
    const struct {
        Args args;
        const char* reason;
    } cases[] = {
        {{}, "no file or folder named"},
        {{"-f", "csv"}, "no file or folder named"},
        {{"-t", "gopher", file}, "unknown search type 'gopher'"},
        {{"-t", "16", file}, "unknown search type '16'"},
        {{"--region", "XX", "-t", "phone", file},
         "unknown region 'XX' (a two-letter country code such as DE, or '' for none)"},
        {{"--region", "DEU", "-t", "15", file},
         "unknown region 'DEU' (a two-letter country code such as DE, or '' for none)"},
        {{"--region", "DE", file}, "--region counts only for the types 'phone', 'fax' and 'Phone number (checked)'"},
        {{"-t", "-1", file}, "unknown search type '-1'"},
        {{"-f", "html", file}, "unknown format 'html' (text, csv, matches, unique, hosts, jsonl or hits)"},
        {{"-f", "JSONL", file}, "unknown format 'JSONL' (text, csv, matches, unique, hosts, jsonl or hits)"},
        {{"-j", "0", file}, "--jobs needs a number from 1 to 1024, not '0'"},
        {{"--jobs=2x", file}, "--jobs needs a number from 1 to 1024, not '2x'"},
        {{"-j", "+2", file}, "--jobs needs a number from 1 to 1024, not '+2'"},
        {{"-q", file}, "unknown option '-q'"},
        {{"--quiet", file}, "unknown option '--quiet'"},
        {{"--help=1"}, "option '--help' takes no value"},
        {{"--version=x", file}, "option '--version' takes no value"},
        {{"--vers=", file}, "option '--vers' takes no value"},
        {{file, "-t"}, "option '-t' needs a value"},
        {{file, "--output"}, "option '--output' needs a value"},
        {{"-o", "", file}, "the output file name is empty"},
        {{"-t", "Custom Text", file}, "the search type 'Custom Text' needs --text TEXT"},
        {{"-x", "abc", file}, "--text counts only for the types 'Custom Link' and 'Custom Text'"},
        {{"-0"}, "no file or folder named"},
        {{"--no-header", "-f", "csv"}, "no file or folder named"},
        {{"--files-from"}, "option '--files-from' needs a value"},
        {{file, "--files-from"}, "option '--files-from' needs a value"},
        {{"--files-from", ""}, "the file list name is empty"},
        {{"--files-from=", file}, "the file list name is empty"},
        {{"-0", file}, "--null counts only with --files-from"},
        {{"--null", "-f", "csv", file}, "--null counts only with --files-from"},
        {{"--no-header", file}, "--no-header counts only for the format 'csv'"},
        {{"-f", "jsonl", "--no-header", "--files-from", "-"}, "--no-header counts only for the format 'csv'"},
        {{"--files-from", "-", "-t", "phone", "-x", "1"},
         "--text counts only for the types 'Custom Link' and 'Custom Text'"},
        {{"-0z", "--files-from", "-"}, "unknown option '-z'"},
    };
    for (const auto& c : cases) {
        const RunResult run = RunExtract(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.reason;
        EXPECT_EQ(run.out, "") << c.reason;
        // The whole of standard error is compared, so a second complaint or a changed hint line
        // fails the test as well.
        EXPECT_EQ(run.err, std::string("velmora-extract: ") + c.reason +
                               "\nTry 'velmora-extract --help' for more information.\n");
    }
}

TEST(Cli, HelpAndVersion) {
    const RunResult help = RunExtract({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // With 0 as its start, rfind can match only at the very beginning, so this checks that the
    // help text opens with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: velmora-extract [OPTIONS] PATH...\n", 0), 0u);
    for (const char* option : {"--type", "--text", "--format", "--output", "--jobs", "--language", "--files-from",
                               "--null", "--no-header", "unique", "jsonl", "holding LF or TAB", "--tidy", "--region",
                               "Any link", "E-mail address", "Phone number (checked)"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const RunResult version = RunExtract({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // regex_match must cover the entire output: one line with a version of exactly three numbers
    // and nothing after it.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("velmora-extract \\d+\\.\\d+\\.\\d+\n"))) << version.out;
}

TEST(Cli, OutputFile) {
    const SmallTree tree;
    const std::string report = tree.dir / "report.csv";
    // A longer file of the same name is replaced, not overwritten in part.
    tree.dir.Write("report.csv", std::string(10000, '#'));
    const RunResult toFile = RunExtract({"-f", "csv", "-o", report, tree.dir / "D"});
    EXPECT_EQ(toFile.exitCode, 0);
    EXPECT_EQ(toFile.out, "");
    // The csv format holds no times, so the reports of two separate runs can be compared byte for
    // byte.
    EXPECT_EQ(ReadAll(report), RunExtract({"-f", "csv", tree.dir / "D"}).out);

    // A relative name in a missing folder: the message names the full path, and it comes before
    // the search, which would have reported the missing entry X.
    const std::string real = std::filesystem::canonical(tree.dir.Path()).string();
    const RunResult failed = RunExtract({"-o", "missing/r.txt", "D", "X"}, tree.dir.Path());
    EXPECT_EQ(failed.exitCode, 2);
    EXPECT_EQ(failed.err, "Cannot create file \"" + real + "/missing/r.txt\". No such file or directory\n");
    EXPECT_EQ(failed.out, "");

    // Special files are written into, as a shell's redirection would.
    const RunResult toNull = RunExtract({"-o", "/dev/null", tree.dir / "D"});
    EXPECT_EQ(toNull.exitCode, 0);
    EXPECT_EQ(toNull.err, "");
    const std::string fifo = tree.dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reading end has to be open before the program starts, since opening a FIFO for writing
    // waits for a reader. O_NONBLOCK keeps this open from waiting for a writer in turn.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const RunResult toFifo = RunExtract({"-f", "matches", "-o", fifo, tree.dir / "D"});
    // The report is 51 bytes long, so it fits in the FIFO's own buffer and the program can end
    // before anything is read, and it fits in this array as well.
    char received[256] = {};
    const ssize_t size = read(reader, received, sizeof received);
    close(reader);
    EXPECT_EQ(toFifo.exitCode, 0);
    // A failed read returns -1, which must not become a huge length; it is taken as an empty text
    // and fails the comparison.
    EXPECT_EQ(std::string(received, size > 0 ? static_cast<size_t>(size) : 0),
              "http://a.org/x\nHTTP://B.org/y?q=1;p\nhttp://a.org/x\n");
}

// Two runs writing one output file at the same time, many times over: the file always holds one
// run's report whole. An interrupted run leaves the former report and nothing beside it.
TEST(Cli, OutputFileHoldsOneWholeReport) {
    TempDir dir;
    // The 40000 links make this report far longer than the other one, so a mixture of the two or a
    // cut-off report could equal neither expected text.
    const std::string many = dir.Write("in/many.txt", [] {
        std::string text;
        for (int i = 0; i < 40000; ++i) {
            text += "http://many.example/" + std::to_string(i) + "\n";
        }
        return text;
    }());
    const std::string few = dir.Write("in/few.txt", "http://few.example/\n");
    // The report gets a folder apart from the inputs, so the count of its entries at the end of
    // the test sees only what the runs themselves left there.
    const std::string report = dir.MakeDir("out") + "/r.txt";
    const Args runs[2] = {{"-f", "matches", "-o", report, many}, {"-f", "matches", "-o", report, few}};
    // Taken from standard output before the two runs compete for the file, so the expected texts
    // do not depend on the output file at all.
    const std::string expected[2] = {RunExtract({"-f", "matches", many}).out, RunExtract({"-f", "matches", few}).out};
    for (int round = 0; round < 25; ++round) {
        // The second program is started from a thread of its own, because RunExtract returns only
        // when its child has ended. The join makes sure that both runs are over before the file is
        // read.
        std::thread other([&] { RunExtract(runs[1]); });
        RunExtract(runs[0]);
        other.join();
        const std::string content = ReadAll(report);
        // Compares inside ASSERT_TRUE so that a failure prints the round and not the long report,
        // and stops at the first bad round.
        ASSERT_TRUE(content == expected[0] || content == expected[1]) << "round " << round;
    }

    std::filesystem::remove(report);
    dir.Write("out/r.txt", "former");
    const pid_t child = testing::StartExtractForSignal({"-o", report, many, many, many}, SIGINT);
    usleep(20000);
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string content = ReadAll(report);
    // Whether the signal arrives before the run is finished depends on the speed of the machine,
    // so both outcomes are accepted. A killed run must have left the old content alone, and a
    // finished one must have replaced it with a full report, judged by size because the text
    // format holds times.
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(content, "former");
    } else {
        EXPECT_EQ(content.size(), RunExtract({many, many, many}).out.size()) << "finished before the signal";
    }
    // The one entry is r.txt itself: an interrupted run may not leave a temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out"), {}), 1);
}

// A regular file that even root cannot open: the kernel's write-only tuning switches.
constexpr const char* kUnreadableFile = "/proc/sys/vm/drop_caches";

// True only where the path exists, is a regular file and is refused to this process for reading.
// Tests ask first, because a container or another kernel may lack the file: one test then skips
// itself, the other runs without that entry.
bool UnreadableFileAvailable() {
    struct stat info {};
    return stat(kUnreadableFile, &info) == 0 && S_ISREG(info.st_mode) && access(kUnreadableFile, R_OK) != 0;
}

TEST(Cli, FileThatCannotBeReadLeavesAFailedRowAndTheRestIsSearched) {
    if (!UnreadableFileAvailable()) {
        GTEST_SKIP() << kUnreadableFile << " is missing or readable here";
    }
    TempDir dir;
    const std::string before = dir.Write("before.txt", "http://one\n");
    const std::string after = dir.Write("after.txt", "http://two\n");
    const RunResult run = RunExtract({"-j", "2", before, kUnreadableFile, after});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, std::string("Cannot open file \"") + kUnreadableFile + "\". Permission denied\n");
    // The failed file keeps its place between its neighbours although two jobs search at the same
    // time. Its row has no matches, a zero time and the status of a search that never got to its
    // end.
    EXPECT_EQ(WithoutTimes(run.out), Block(before, "1", "T", "Done.", {"http://one"}) +
                                         Block(kUnreadableFile, "0", "00:00:00", "Extracting...", {}) +
                                         Block(after, "1", "T", "Done.", {"http://two"}));
}

// Writes a tree of many files with differing numbers of links, some without any, some large,
// two of more than 16 MiB, some with bytes that are no text.
std::string WriteManyFiles(const TempDir& dir) {
    // Counts the links as they are written, so the expected total follows the content by itself
    // when the tree is changed. As it stands the sum is 41436: 1431 from the short lines, 5 from
    // the padded files and 40000 from the two large ones.
    std::size_t links = 0;
    for (int i = 0; i < 240; ++i) {
        std::string content;
        // Runs through all values from 0 to 12 as i grows: 0 for file 0, 7 for file 1, 1 for file
        // 2. Every thirteenth file gets no link here.
        const int count = (i * 7) % 13;
        for (int k = 0; k < count; ++k) {
            content += "x http://h" + std::to_string(i) + ".org/p" + std::to_string(k) + "?\xe9=\x01 ";
            ++links;
        }
        // True for files 0, 50, 100, 150 and 200, whose single extra link stands behind 300000
        // bytes without any.
        if (i % 50 == 0) {
            content += std::string(300000, 'z') + " http://big/" + std::to_string(i) + "\n";
            ++links;
        }
        // True for files 7 and 127. Each of the 20000 lines is at least 1017 bytes long, so each
        // file exceeds 20 million bytes. Both numbers leave 1 when divided by 6, so both files lie
        // in tree/d1, the folder that the jobs test searches twice.
        if (i % 120 == 7) {
            // Large enough to be searched in parts by several threads.
            for (int k = 0; k < 20000; ++k) {
                content +=
                    "http://part/" + std::to_string(i) + "/" + std::to_string(k) + " " + std::string(1000, 'y') + "\n";
                ++links;
            }
        }
        dir.Write("tree/d" + std::to_string(i % 6) + "/s" + std::to_string(i % 4) + "/f" + std::to_string(i), content);
    }
    return std::to_string(links);
}

TEST(Cli, SameOutputWhateverTheNumberOfJobs) {
    TempDir dir;
    const std::string links = WriteManyFiles(dir);
    // The entry "nothing" does not exist, so every run has something to report on standard error
    // and must end with status 1.
    Args entries{dir / "tree", dir / "nothing", dir / "tree/d1"};
    if (UnreadableFileAvailable()) {
        entries.push_back(kUnreadableFile);
    }
    for (const char* format : {"text", "csv", "matches"}) {
        RunResult first;
        // The run with one job comes first and becomes the reference for the runs with several
        // threads.
        for (const char* jobs : {"1", "4", "3"}) {
            Args args{"-f", format, "-j", jobs};
            args.insert(args.end(), entries.begin(), entries.end());
            RunResult run = RunExtract(args);
            EXPECT_EQ(run.exitCode, 1) << format << jobs;
            run.out = WithoutTimes(run.out);
            // A fresh RunResult has the exit code -1, which here means that no reference has been
            // stored yet for this format.
            if (first.exitCode < 0) {
                first = run;
                continue;
            }
            // Outputs of many megabytes: a diff of them would take for ever to print.
            const auto differ = std::mismatch(run.out.begin(), run.out.end(), first.out.begin(), first.out.end());
            // std::mismatch stops at the end of the shorter output, so its position also serves
            // when one output is only the beginning of the other. In that case the excerpt may be
            // empty.
            EXPECT_TRUE(run.out == first.out)
                << format << " -j " << jobs << " differs at byte " << (differ.first - run.out.begin()) << ": "
                << run.out.substr(differ.first - run.out.begin(), 80);
            EXPECT_EQ(run.err, first.err) << format << " -j " << jobs;
        }
        if (std::string(format) == "matches") {
            // tree/d1 is searched twice: once below tree, once as an entry of its own.
            std::size_t lines = std::count(first.out.begin(), first.out.end(), '\n');
            const RunResult d1 = RunExtract({"-f", "matches", dir / "tree/d1"});
            lines -= std::count(d1.out.begin(), d1.out.end(), '\n');
            EXPECT_EQ(std::to_string(lines), links);
        }
    }
}

TEST(Cli, ManyMatchesInOneFileArriveWhole) {
    TempDir dir;
    std::string content;
    std::string expected;
    for (int i = 0; i < 150000; ++i) {
        const std::string link = "http://n" + std::to_string(i) + "/";
        // The quote and bracket behind each link must end the match without becoming part of it,
        // as the expected text shows.
        content += link + "\">\n";
        expected += link + "\n";
    }
    const std::string file = dir.Write("many.txt", content);
    // The same file named twice is searched twice, and its matches must come out as two complete
    // runs in order, neither dropped as a duplicate nor interleaved.
    const RunResult run = RunExtract({"-f", "matches", file, file});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out == expected + expected);  // several MB: no dump on failure
}

// A language file named on the command line that is no regular file is a wrong command line: the
// report would otherwise come in the default language without a word.
TEST(Cli, LanguageFileThatIsNoRegularFileIsRefused) {
    TempDir dir;
    const std::string file = dir.Write("a.txt", "http://a\n");
    const std::string fifo = dir / "fifo.lng";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The FIFO has no writer and /dev/zero has no end, so a program that simply opened and read
    // them would hang. It has to refuse them by their kind, and RunExtract's time limit would turn
    // a hang into the exit code -1.
    const struct {
        std::string language;
        std::string reason;
    } cases[] = {
        {dir / "none.lng", "No such file or directory"},
        {dir.Path(), "Is a directory"},
        {fifo, "Invalid argument"},
        {"/dev/zero", "Invalid argument"},
    };
    for (const auto& c : cases) {
        const RunResult run = RunExtract({"--language", c.language, file});
        EXPECT_EQ(run.exitCode, 2) << c.language;
        EXPECT_EQ(run.out, "") << c.language;
        // The message consists of this one line, without the program name and the help hint that
        // the option errors carry.
        EXPECT_EQ(run.err, "Cannot open file \"" + c.language + "\". " + c.reason + "\n");
    }
}

TEST(Cli, LanguageFileChangesTheStatusWords) {
    TempDir dir;
    const std::string file = dir.Write("a.txt", "http://a\n");
    // Two entries in the form name=text, each ended by CR LF. The %s in the second is where the
    // program puts the path of the missing entry.
    const std::string language = dir.Write("test.lng", "msgDone=Fertig.\r\nmsgIsNotFileFolder=Fehlt: %s\r\n");
    const RunResult run = RunExtract({"--language", language, file, dir / "gone"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(WithoutTimes(run.out), Block(file, "1", "T", "Fertig.", {"http://a"}));
    EXPECT_EQ(run.err, "Fehlt: " + (dir / "gone") + "\n");

    // An error text that asks for more than the path stops the listing there: the files found before
    // are still searched and reported (with the empty status word the file gives), then the reason.
    const std::string unsafe = dir.Write("unsafe.lng", "msgIsNotFileFolder=%s%n\r\n");
    const RunResult stopped = RunExtract({"--language", unsafe, file, dir / "gone"});
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_EQ(WithoutTimes(stopped.out), Block(file, "1", "T", "", {"http://a"}));
    // Looks only for the name of the faulty entry, so the wording around it can change without
    // breaking the test.
    EXPECT_NE(stopped.err.find("msgIsNotFileFolder"), std::string::npos) << stopped.err;
}

}  // namespace
}  // namespace velmora
