// Where each match stands, as velmora-extract writes it: -H/-n/--column/-b before each match of
// -f matches, and -f hits with the text around each match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../core/ArchiveFixtures.h"
#include "RunExtract.h"

namespace velmora::testing {
namespace {

// The link pattern in the form ripgrep's own engine reads, with ASCII classes.
constexpr const char* kLinkPattern = R"((?-u)(http://(?:[$+%~/?;:@&=.\-]+|\w+)+))";

using Args = std::vector<std::string>;

// "caption:line:column:offset:match" for every match of a text, found and placed byte by byte in
// one walk, so that a text of many thousands of matches is checked as quickly as a short one.
std::string ReferenceLines(const std::string& caption, const std::string& text, const std::string& literal) {
    std::string lines;
    size_t line = 1;
    size_t lineStart = 0;
    size_t counted = 0;
    for (size_t at = text.find(literal); at != std::string::npos; at = text.find(literal, at + literal.size())) {
        for (; counted < at; ++counted) {
            if (text[counted] == '\n') {
                ++line;
                lineStart = counted + 1;
            }
        }
        lines += caption + ":" + std::to_string(line) + ":" + std::to_string(at - lineStart + 1) + ":" +
                 std::to_string(at) + ":" + literal + "\n";
    }
    return lines;
}

// Matches on lines of every few lengths, more of them than one thread writes alone, over enough
// lines and bytes that the numbers pass many changes of their higher digits.
std::string ManyMatchesText() {
    std::string text;
    for (size_t line = 0; line < 60000; ++line) {
        for (size_t match = 0; match <= line % 4; ++match) {
            text += std::string(line % 7 + match, '.') + "ab";
        }
        text += line % 11 == 0 ? "\n\n" : "\n";
    }
    return text;
}

// A file large enough to be read by a thread of its own, with runs of matches longer than the room
// before a block and longer than a block: such a run holds no byte that could end a block, so it is
// joined in memory of its own, and each run after the first reuses the memory of one before it.
std::string RunsLongerThanABlockText() {
    std::string text;
    for (size_t line = 0; text.size() < (size_t{4} << 20); ++line) {
        text += std::string(line % 50, '.') + "ab .. ab\n";
    }
    for (const size_t runBytes : {size_t{5} << 20, size_t{200} << 10, size_t{2} << 20, size_t{3} << 20}) {
        for (size_t part = 0; part < runBytes / 9; ++part) {
            text += "aaaaaaaab";
        }
        for (size_t line = 0; line < 20000; ++line) {
            text += std::string(line % 30, '.') + "\r\nab\n";
        }
    }
    return text;
}

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Standard output of a shell command; exit status in status.
std::string RunShell(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    char buffer[65536];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, got);
    }
    status = pclose(pipe);
    return out;
}

// Each case is searched for a custom text, so the reference finds the same matches with a plain
// find; every thread count and every place of the text give the same lines.
TEST(MatchPositions, AgreeWithAByteLevelReference) {
    const struct {
        const char* name;
        std::string text;
        std::string literal;
    } cases[] = {
        {"line ends CR LF", "ab\r\nxx ab\r\n\r\nab", "ab"},
        {"zero bytes", std::string("\0ab\0\nab\0ab", 11), "ab"},
        {"a match at offset 0 and at the end", "ab ab\nab", "ab"},
        {"a custom text across a line end", "x a\nb a\nb\n\na\nb", "a\nb"},
        {"long lines", std::string(5000, 'q') + "ab\n" + std::string(70000, 'r') + "ab", "ab"},
        {"150,000 matches on 65,455 lines", ManyMatchesText(), "ab"},
        {"runs of matches longer than a block read ahead", RunsLongerThanABlockText(), "ab"},
    };
    const TempDir dir;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string path = dir.Write("case.txt", test.text);
        const std::string expected = ReferenceLines(path, test.text, test.literal);
        for (const char* jobs : {"-j1", "-j2"}) {
            const RunResult run = RunExtract(
                {"-t", "Custom Text", "-x", test.literal, jobs, "-f", "matches", "-H", "-n", "--column", "-b", path});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.out, expected) << jobs;
        }
    }
}

// At extract depth 1 a member and a UTF-16 file are placed in their decoded text; a file large
// enough to be searched in parts by two threads is placed as by one.
TEST(MatchPositions, MembersUtf16AndPartedFiles) {
    const TempDir dir;
    const std::string text = "a\r\nsee http://m.example/ and\nhttp://n.example/\n";
    const std::string zip = dir.Write("site.zip", MakeContainer(Kind::Zip, {{"d/page.txt", text}}));
    const std::string utf16 = dir.Write("wide.txt", Utf16(text, true));
    const std::string member = zip + "!/d/page.txt";
    const std::string expected = member + ":2:5:7:http://m.example/\n" + member + ":3:1:29:http://n.example/\n" +
                                 utf16 + ":2:5:7:http://m.example/\n" + utf16 + ":3:1:29:http://n.example/\n";
    RunResult run = RunExtract({"-d", "1", "-f", "matches", "-H", "-n", "--column", "-b", zip, utf16});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, expected);

    std::string large;
    for (int line = 0; large.size() < (size_t{17} << 20); ++line) {
        large += "row " + std::to_string(line) + " http://h" + std::to_string(line % 97) + ".example/x y\n";
    }
    const std::string big = dir.Write("big.txt", large);
    const RunResult one = RunExtract({"-j1", "-f", "matches", "-n", "--column", "-b", big});
    const RunResult two = RunExtract({"-j2", "-f", "matches", "-n", "--column", "-b", big});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const std::string firstLines = "1:7:6:http://h0.example/x\n2:7:34:http://h1.example/x\n";
    EXPECT_EQ(one.out.substr(0, firstLines.size()), firstLines);
    EXPECT_TRUE(one.out == two.out);
}

// The new types and tidy place each match where it begins in the file, whatever text they report:
// a tidied link at its first byte, an address at its local part, a number where it begins as
// written; in a UTF-16 file in its decoded text, and in a file cut into parts as in one piece.
TEST(MatchPositions, RefinedTypesPlaceWhereTheMatchBegins) {
    const TempDir dir;
    const std::string text = "x\n(see https://a.example/p&amp;q). mailto:jo@b.example.org?s=1\nTel. +49 30 1234567\n";
    const std::string file = dir.Write("mixed.txt", text);
    const std::string utf16 = dir.Write("wide.txt", Utf16(text, true));
    const struct {
        Args args;
        std::string lines;
    } cases[] = {
        {{"-t", "Any link", "--tidy"}, "2:6:7:https://a.example/p&q\n2:34:35:mailto:jo@b.example.org?s=1\n"},
        {{"-t", "Any link"}, "2:6:7:https://a.example/p&amp;q\n2:34:35:mailto:jo@b.example.org?s=1\n"},
        {{"-t", "E-mail address"}, "2:41:42:jo@b.example.org\n"},
        {{"-t", "Phone number (checked)", "--region", ""}, "3:6:68:+49 30 1234567\n"},
        {{"-t", "Phone number (checked)", "--region", "de", "--tidy"}, "3:6:68:+49301234567\n"},
    };
    for (const auto& test : cases) {
        for (const std::string& path : {file, utf16}) {
            Args args = test.args;
            for (const char* more : {"-d", "1", "-f", "matches", "-n", "--column", "-b"}) {
                args.push_back(more);
            }
            args.push_back(path);
            const RunResult run = RunExtract(args);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.out, test.lines) << test.args[1] << " " << path;
        }
    }

    std::string large;
    for (int line = 0; large.size() < (size_t{17} << 20); ++line) {
        large += "(row " + std::to_string(line % 9973) + " http://h" + std::to_string(line % 97) +
                 ".example/x_(y)), n" + std::to_string(line % 89) + "@c.example.org &amp; www.d.example.\n";
        // libphonenumber reads a few MB/s of numbers: one line in 50 holds one.
        if (line % 50 == 0) {
            large += "Tel. +49 30 " + std::to_string(1000000 + line) + "\n";
        }
    }
    const std::string big = dir.Write("big.txt", large);
    for (const Args& type : {Args{"-t", "Any link", "--tidy"}, Args{"-t", "E-mail address"},
                             Args{"-t", "Phone number (checked)", "--region", "DE", "--tidy"}}) {
        std::vector<std::string> outputs;
        for (const char* jobs : {"-j1", "-j2"}) {
            Args args = type;
            for (const char* more : {jobs, "-f", "matches", "-n", "--column", "-b"}) {
                args.push_back(more);
            }
            args.push_back(big);
            const RunResult run = RunExtract(args);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            outputs.push_back(run.out);
        }
        EXPECT_FALSE(outputs[0].empty()) << type[1];
        EXPECT_TRUE(outputs[0] == outputs[1]) << type[1];
    }
}

// On a real tree the lines equal ripgrep's for the same pattern, byte for byte: the same lines,
// and within a file the same order.
TEST(MatchPositions, SameAsRipgrepOnATree) {
    int status = 0;
    RunShell("rg --version >/dev/null 2>&1", status);
    if (status != 0) {
        GTEST_SKIP() << "ripgrep is not installed";
    }
    const TempDir dir;
    dir.Write("tree/index.html", "<a href=\"http://a.example/x?y=1&z=2\">a</a>\n<p>HTTP://B.example/</p>\r\n");
    dir.Write("tree/sub/notes.txt", "first http://c.example/ then http://d.example/;x\n\nend http://e");
    dir.Write("tree/sub/deeper/binary.dat", std::string("\0\x01http://f.example/\0\nhttp://g\n", 29));
    dir.Write("tree/long.txt", std::string(3000, ' ') + "http://h.example/" + std::string(100, 'x') + "\n");
    dir.Write("tree/none.txt", "nothing here\n");
    const std::string tree = dir / "tree";
    const RunResult ours = RunExtract({"-f", "matches", "-H", "-n", "--column", "-b", tree});
    ASSERT_EQ(ours.exitCode, 0) << ours.err;
    const std::string rg =
        "cd '" + dir.Path() + "' && LC_ALL=C rg -uuu -a -o -i -H -n --column -b '" + kLinkPattern + "' tree";
    const std::string theirs = RunShell(rg, status);
    ASSERT_EQ(status, 0) << rg;
    // ripgrep names the files as reached from its current folder.
    std::string ourLines = ours.out;
    for (size_t at = 0; (at = ourLines.find(dir.Path() + "/", at)) != std::string::npos;) {
        ourLines.erase(at, dir.Path().size() + 1);
    }
    EXPECT_EQ(SortedLines(ourLines), SortedLines(theirs));
    EXPECT_EQ(SortedLines(ourLines).size(), 8u);
    const std::string notes = dir / "tree/sub/notes.txt";
    const RunResult one = RunExtract({"-f", "matches", "-H", "-n", "--column", "-b", notes});
    EXPECT_EQ(
        one.out,
        RunShell("LC_ALL=C rg -a -o -i -H -n --column -b '" + std::string(kLinkPattern) + "' '" + notes + "'", status));
}

// One JSON line per match with its context on its line; bytes that are no UTF-8 keep every byte; a
// file that cannot be read gives its error.
TEST(Hits, OneLinePerMatchWithItsContext) {
    const TempDir dir;
    const std::string longBefore(100, 'b');
    const std::string text =
        "x http://a y\r\n" + longBefore + "http://b " + std::string(90, 'c') + "\n\xff http://c\xff";
    const std::string path = dir.Write("t.txt", text);
    const RunResult run = RunExtract({"-f", "hits", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string head = "{\"path\": \"" + path + "\", ";
    EXPECT_EQ(run.out,
              head +
                  "\"line\": 1, \"column\": 3, \"offset\": 2, \"text\": \"http://a\", \"before\": \"x \", "
                  "\"after\": \" y\\r\"}\n" +
                  head + "\"line\": 2, \"column\": 101, \"offset\": 114, \"text\": \"http://b\", \"before\": \"" +
                  std::string(80, 'b') + "\", \"after\": \" " + std::string(79, 'c') + "\"}\n" + head +
                  "\"line\": 3, \"column\": 3, \"offset\": 216, \"text\": \"http://c\", \"before\": {\"bytes\": "
                  "\"/yA=\"}, \"after\": {\"bytes\": \"/w==\"}}\n");
    const std::string gzip = MakeContainer(Kind::Gzip, {{"t.txt", std::string(100000, 'x') + " http://z"}});
    const std::string cut = dir.Write("cut.gz", gzip.substr(0, gzip.size() / 2));
    const RunResult failed = RunExtract({"-d", "1", "-f", "hits", cut});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out.rfind("{\"path\": \"" + cut + "\", \"error\": \"Cannot read file \\\"" + cut, 0), 0u)
        << failed.out;
}

TEST(MatchPositions, OptionsCountOnlyForMatches) {
    for (const char* option : {"-H", "-n", "--column", "-b", "--with-filename", "--line-number", "--byte-offset"}) {
        const RunResult run = RunExtract({"-f", "csv", option, "."});
        EXPECT_EQ(run.exitCode, 2) << option;
        EXPECT_NE(run.err.find("count only for the format 'matches'"), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace velmora::testing
