// The hosts report of the tool, and --merge-unique, which joins the unique or hosts reports of
// batches of files into the report of one run over them all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunExtract.h"

namespace velmora {
namespace {

using testing::ReadAll;
using testing::RunExtract;
using testing::RunResult;
using testing::TempDir;

// Links of one site in many spellings, in three files: a.txt, sub/b.txt, sub/c.txt.
void WriteSite(const TempDir& dir) {
    dir.Write("a.txt",
              "<a href=\"http://www.Example.org/\">x</a> http://user:secret@WWW.EXAMPLE.ORG:8080/login\n"
              "mailto:info@example.org http://10.0.0.7:81/ http://cdn.example.net/a.js\n");
    dir.Write("sub/b.txt", "http://cdn.example.net/b.js, http://xn--mnchen-3ya.example/ file:///etc/hosts\n");
    dir.Write("sub/c.txt", "see http://www.example.org/about and http:// nothing\n");
}

TEST(HostsFormat, AgreesWithTheHostsWrittenOutByHand) {
    TempDir dir;
    WriteSite(dir);
    const RunResult run = RunExtract({"-f", "hosts", "-j", "2", dir / "a.txt", dir / "sub"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Every host of sub/ but the last stands in a.txt already, so the order of sub/'s files does not matter.
    EXPECT_EQ(run.out, "3\t2\twww.example.org\n1\t1\t10.0.0.7\n2\t2\tcdn.example.net\n1\t1\txn--mnchen-3ya.example\n");

    // Types whose matches are no links with a host give an empty report.
    for (const std::vector<std::string>& type : {std::vector<std::string>{"-t", "phone"},
                                                 {"-t", "mailto:"},
                                                 {"-t", "Custom Link", "-x", "http://www.example.org/"}}) {
        std::vector<std::string> args = type;
        args.insert(args.end(), {"-f", "hosts", dir.Path()});
        const RunResult none = RunExtract(args);
        EXPECT_EQ(none.exitCode, 0) << none.err;
        EXPECT_EQ(none.out, "") << type[1];
    }
}

TEST(MergeUnique, ReportsOfBatchesMergeIntoTheReportOfOneRun) {
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) {
        std::string content;
        for (int k = 0; k <= i % 5; ++k) {
            content += " http://h" + std::to_string((i + k) % 4) + ".example/p" + std::to_string(k % 2);
            content += " HTTP://H" + std::to_string(k) + ".EXAMPLE:8" + std::to_string(k);
        }
        files.push_back(dir.Write("f" + std::to_string(i), content));
    }
    const std::vector<std::vector<std::string>> batches = {
        {files.begin(), files.begin() + 5}, {files.begin() + 5, files.begin() + 6}, {files.begin() + 6, files.end()}};
    for (const std::string format : {"unique", "hosts"}) {
        std::vector<std::string> args = {"-f", format};
        args.insert(args.end(), files.begin(), files.end());
        const RunResult one = RunExtract(args);
        ASSERT_EQ(one.exitCode, 0) << one.err;
        ASSERT_GT(std::count(one.out.begin(), one.out.end(), '\n'), 3);

        std::vector<std::string> reports;
        std::string joined;
        for (size_t b = 0; b < batches.size(); ++b) {
            std::vector<std::string> batchArgs = {"-f", format, "-o", dir / (format + std::to_string(b))};
            batchArgs.insert(batchArgs.end(), batches[b].begin(), batches[b].end());
            ASSERT_EQ(RunExtract(batchArgs).exitCode, 0);
            reports.push_back(batchArgs[3]);
            joined += ReadAll(reports.back());
        }
        // Not one of the batch reports is the whole report.
        for (const std::string& report : reports) {
            EXPECT_NE(ReadAll(report), one.out);
        }
        std::vector<std::string> merge = {"--merge-unique"};
        merge.insert(merge.end(), reports.begin(), reports.end());
        const RunResult merged = RunExtract(merge);
        EXPECT_EQ(merged.exitCode, 0) << merged.err;
        EXPECT_EQ(merged.out, one.out) << format;

        // The reports one after another on standard input, and the merge into a file.
        const std::string stream = dir.Write("joined", joined);
        const RunResult fromInput = RunExtract({"--merge-unique", "-o", dir / "merged", "-"}, {}, {}, stream);
        EXPECT_EQ(fromInput.exitCode, 0) << fromInput.err;
        EXPECT_EQ(fromInput.out, "");
        EXPECT_EQ(ReadAll(dir / "merged"), one.out) << format;
    }
}

TEST(MergeUnique, BadInputIsNamedByFileAndLineAndNothingIsWritten) {
    TempDir dir;
    const std::string good = dir.Write("good", "2\t1\thttp://a/\n");
    const std::string output = dir.Write("merged", "former content\n");
    const struct {
        std::string name;
        std::string content;
        std::string message;
    } cases[] = {
        {"text", "1\t1\tx\nFile name: /in/a.txt\r\n",
         "Cannot merge \"" + dir.Path() + "/text\", line 2: not <occurrences> TAB <number of files> TAB <text>\n"},
        {"swapped", "1\t3\tx\n",
         "Cannot merge \"" + dir.Path() +
             "/swapped\", line 1: not <occurrences> TAB <number "
             "of files> TAB <text>\n"},
        {"cut", "1\t1\tx\n4\t2\thttp://cut",
         "Cannot merge \"" + dir.Path() +
             "/cut\", line 2: the last line has no line end; was the report cut "
             "short?\n"},
    };
    for (const auto& c : cases) {
        const std::string bad = dir.Write(c.name, c.content);
        for (const bool toFile : {false, true}) {
            std::vector<std::string> args = {"--merge-unique", good, bad};
            if (toFile) {
                args.insert(args.begin() + 1, {"-o", output});
            }
            const RunResult run = RunExtract(args);
            EXPECT_EQ(run.exitCode, 2) << c.name;
            EXPECT_EQ(run.err, c.message);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(ReadAll(output), "former content\n");
        }
    }
    const RunResult missing = RunExtract({"--merge-unique", good, dir / "none"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "Cannot open file \"" + dir.Path() + "/none\". No such file or directory\n");
    EXPECT_EQ(missing.out, "");
}

TEST(MergeUnique, TakesNoOptionOfASearch) {
    TempDir dir;
    const std::string report = dir.Write("r", "1\t1\tx\n");
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{"--merge-unique"}, "--merge-unique needs the reports to merge ('-': standard input)"},
        {{"--merge-unique", "-f", "hosts", report},
         "--merge-unique takes no --format: it reads reports, not files to search"},
        {{"-t", "phone", "--merge-unique", report},
         "--merge-unique takes no --type: it reads reports, not files to search"},
        {{"--merge-unique", "-0", "--files-from", report},
         "--merge-unique takes no --null: it reads reports, not files to search"},
    };
    for (const auto& c : cases) {
        const RunResult run = RunExtract(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "velmora-extract: " + c.reason + "\nTry 'velmora-extract --help' for more information.\n");
    }
}

}  // namespace
}  // namespace velmora
