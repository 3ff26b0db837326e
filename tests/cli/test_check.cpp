// velmora-extract --check end to end, against a web server of the test's own on 127.0.0.1: the
// report in the order links were first found, exit status 3, the cache between runs, private
// addresses left alone, and the command line's checks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "../check/LinkServer.h"
#include "RunExtract.h"

namespace velmora {
namespace {

using testing::LinkServer;
using testing::RunExtract;
using testing::RunResult;
using testing::TempDir;

using Args = std::vector<std::string>;

// Splits at LF only. A final LF adds no empty line and an empty text gives no lines at all, so the
// size of the result is the number of report lines a run wrote.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// GoogleTest builds this fixture anew for each test, so each starts with its own folder, an empty
// cache and its own server. The environment set in SetUp reaches the program because the child
// process of RunExtract inherits it.
class CheckCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The cache of every run lives in the test's folder, never in the user's.
        setenv("XDG_CACHE_HOME", m_folder.MakeDir("cache").c_str(), 1);
        // /ok stands twice here and once in the second page, which gives it 3 occurrences in 2
        // files. The order /ok, /missing, /redirect, /forbidden is the order in which the report
        // must list them.
        m_first = m_folder.Write("site/a.html", "<a href=\"" + m_server.Url("/ok") + "\"> <a href=\"" +
                                                    m_server.Url("/missing") + "\">\n" + m_server.Url("/redirect") +
                                                    " " + m_server.Url("/ok") + "\n");
        m_second = m_folder.Write("site/b.html",
                                  m_server.Url("/ok") + " mailto:x@example.com " + m_server.Url("/forbidden") + "\n");
    }

    // The JSON line a run wrote for one url; empty when there is none.
    static std::string LineOf(const RunResult& run, const std::string& url) {
        // The searched prefix includes the closing quote of the url, so /ok cannot match a longer
        // address that merely begins with it. It relies on "url" being the first key of a line.
        for (const std::string& line : Lines(run.out)) {
            if (line.starts_with("{\"url\": \"" + url + "\"")) {
                return line;
            }
        }
        // No JSON ending matches an empty string, so an ends_with check on a missing line fails
        // instead of passing unnoticed.
        return {};
    }

    TempDir m_folder;
    LinkServer m_server;
    std::string m_first;
    std::string m_second;
};

TEST_F(CheckCommand, ReportsEachDistinctLinkOnceAndExitsWithThreeForABrokenOne) {
    const RunResult run = RunExtract({"--check", "--check-private", m_first, m_second});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    const std::string a = m_first;
    const std::vector<std::string> expected = {
        "{\"url\": \"" + m_server.Url("/ok") +
            "\", \"status\": \"ok\", \"code\": 200, \"occurrences\": 3, \"files\": 2, \"first_file\": \"" + a +
            "\", \"cached\": false}",
        "{\"url\": \"" + m_server.Url("/missing") +
            "\", \"status\": \"broken\", \"code\": 404, \"occurrences\": 1, \"files\": 1, \"first_file\": \"" + a +
            "\", \"cached\": false}",
        "{\"url\": \"" + m_server.Url("/redirect") +
            "\", \"status\": \"redirected\", \"code\": 200, \"final_url\": \"" + m_server.Url("/ok") +
            "\", \"occurrences\": 1, \"files\": 1, \"first_file\": \"" + a + "\", \"cached\": false}",
        "{\"url\": \"" + m_server.Url("/forbidden") +
            "\", \"status\": \"blocked\", \"code\": 403, \"occurrences\": 1, \"files\": 1, \"first_file\": \"" +
            m_second + "\", \"cached\": false}",
    };
    // Comparing whole lists also checks the order and that nothing else was written: the mailto:
    // link of the second page is of another search type and gets no line.
    EXPECT_EQ(Lines(run.out), expected);
}

TEST_F(CheckCommand, ASecondRunTakesJudgedLinksFromTheCache) {
    ASSERT_EQ(RunExtract({"--check", "--check-private", m_first}).exitCode, 3);
    // Clears the server's counters, so the requests counted below come from the later runs alone.
    m_server.Reset();
    const RunResult again = RunExtract({"-f", "check", "--check-private", m_first});
    EXPECT_EQ(again.exitCode, 3) << "a broken link from the cache still counts";
    // Stops the test here on a wrong count, since the loop below would pass over an empty report
    // without checking anything.
    ASSERT_EQ(Lines(again.out).size(), 3u);
    for (const std::string& line : Lines(again.out)) {
        EXPECT_TRUE(line.ends_with("\"cached\": true}")) << line;
    }
    EXPECT_EQ(m_server.Stats().requests, 0);

    // An age of 0 makes the program ask the server again although the cache holds all three links.
    // The counter still stood at 0, so the 4 requests are this run's: /ok, /missing, /redirect and
    // the /ok it leads to.
    const RunResult uncached = RunExtract({"--check", "--check-private", "--cache-age", "0", m_first});
    EXPECT_TRUE(LineOf(uncached, m_server.Url("/ok")).ends_with("\"cached\": false}"));
    EXPECT_EQ(m_server.Stats().requests, 4);  // /redirect takes two
}

TEST_F(CheckCommand, SendsNothingToThisMachineWithoutCheckPrivate) {
    const RunResult run = RunExtract({"--check", "--cache-age", "0", m_first, m_second});
    // Skipped links do not count as broken, so the status is 0 even though /missing is among them.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("\"status\": \"skipped\", \"code\": null, \"reason\": \"private address\""),
                  std::string::npos)
            << line;
    }
    EXPECT_EQ(m_server.Stats().requests, 0);
}

TEST_F(CheckCommand, WritesTheReportToTheOutputFile) {
    const std::string output = m_folder / "links.jsonl";
    const RunResult run =
        RunExtract({"--check", "--check-private", "-o", output, "-t", "mailto:", "--per-host", "1", m_second});
    // Only the mailto: link is selected, and it is skipped for its scheme, so no link is broken
    // and the status is 0.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(testing::ReadAll(output),
              "{\"url\": \"mailto:x@example.com\", \"status\": \"skipped\", \"code\": null, \"reason\": \"scheme not "
              "checked\", \"occurrences\": 1, \"files\": 1, \"first_file\": \"" +
                  m_second + "\", \"cached\": false}\n");
}

TEST(CheckCommandLine, RefusesWrongOptions) {
    const TempDir folder;
    const std::string file = folder.Write("a.txt", "nothing\n");
    struct Case {
        Args args;
        const char* message;
    };
    // The second case never names --check: the format 'check' alone turns checking on, and then no
    // other format may be given beside it.
    const Case cases[] = {
        {{"--check", "-f", "csv"}, "--check writes only the format 'check'"},
        {{"-f", "jsonl", "-f", "check"}, "--check writes only the format 'check'"},
        {{"--check", "--no-header"}, "--no-header counts only for the format 'csv'"},
        {{"--check", "--per-host", "0"}, "--per-host needs a number from 1 to 64, not '0'"},
        {{"--check", "--max-requests", "many"}, "--max-requests needs a number from 1 to 1024, not 'many'"},
        {{"--check", "--timeout", "-5"}, "--timeout needs a number from 1 to 3600, not '-5'"},
        {{"--check", "--cache-age", "1w"}, "--cache-age needs a duration such as 1d, 12h, 30m, 45s or 0, not '1w'"},
        {{"--check", "--cache-age", "-1d"}, "--cache-age needs a duration such as 1d, 12h, 30m, 45s or 0, not '-1d'"},
    };
    // A wrong option ends the run with status 2 and no report, even though the file appended to
    // each case exists.
    for (const Case& c : cases) {
        Args args = c.args;
        args.push_back(file);
        const RunResult run = RunExtract(args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace velmora
