#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "PlaceReference.h"
#include "TempDir.h"
#include "core/extraction.h"
#include "core/patterns.h"
#include "fileio/AppError.h"
#include "fileio/ByteSource.h"

namespace velmora {
namespace {

using testing::Offsets;
using testing::RecordedPlaces;
using testing::ReferencePlaces;
using testing::TempDir;
using testing::WithoutContext;

std::vector<std::string> Lines(const MatchList& list) {
    return {list.begin(), list.end()};
}

// Every pattern a search can be given, plus patterns that can match or look across a line end,
// which must still give the matches of the whole text.
std::vector<std::string> PatternsUnderTest() {
    BuildLinkPatterns();
    std::vector<std::string> patterns(LinkPatterns.begin(), LinkPatterns.end());
    for (const char* custom : {"aa", "a.b", "c:\\temp", "", "a-1 ", "a\nb", "2\n"}) {
        patterns.push_back(PatternForSearchType(12, custom));
    }
    for (const char* crossing : {R"((\s+))", "(a$)", "(x.y)", R"((\bab))", R"((a(?=\nb)))", R"((a\n?b))", "(a[^x]b)",
                                 "(a[\t-\r]b)", R"((\Aa))", "(^2)", R"((2\z))", R"((a{1,3}))", R"((a\Rb))"}) {
        patterns.push_back(crossing);
    }
    return patterns;
}

// Compares the block reader with one search over the whole file, for every pattern and for block
// sizes that put a block border at every place of a short text: the same matches at the same
// offsets, and each one's line, column and context as the whole text shows them.
void ExpectSameAsWholeText(const std::string& path, const std::vector<std::string>& patterns) {
    const std::string text = ReadFileText(path);
    for (const std::string& pattern : patterns) {
        MatchList expected;
        ExtractMatches(text, pattern, true, expected);
        const auto expectedPlaces = ReferencePlaces(text, expected);
        for (const size_t blockBytes :
             {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{8}, size_t{13}, size_t{64}, DefaultBlockBytes}) {
            MatchList found;
            found.Append("left over");
            MatchPlaces places(true);
            ExtractFileMatches(path, pattern, found, blockBytes, nullptr, &places);
            ASSERT_EQ(Lines(found), Lines(expected))
                << "pattern " << pattern << ", block " << blockBytes << ", text " << ::testing::PrintToString(text);
            ASSERT_EQ(Offsets(found), Offsets(expected)) << "pattern " << pattern << ", block " << blockBytes;
            ASSERT_EQ(RecordedPlaces(places), expectedPlaces) << "pattern " << pattern << ", block " << blockBytes;
            // Without context a block may also end within a line; lines and columns count on across it.
            MatchList again;
            MatchPlaces linesOnly;
            ExtractFileMatches(path, pattern, again, blockBytes, nullptr, &linesOnly);
            ASSERT_EQ(Offsets(again), Offsets(expected)) << "pattern " << pattern << ", block " << blockBytes;
            ASSERT_EQ(RecordedPlaces(linesOnly), WithoutContext(expectedPlaces))
                << "pattern " << pattern << ", block " << blockBytes;
        }
    }
}

TEST(ExtractFileMatches, SameMatchesAsWholeText) {
    const std::vector<std::string> patterns = PatternsUnderTest();
    const std::string cases[] = {
        "",
        "\n",
        "\n\n\n",
        "x HTTP://A/B, y\nhttp://a/http://b\n",
        "http://a.org/x\nhttp://b.org/y",  // no final line end
        "see http://a.org/long/path/that/crosses/many/blocks?q=1&r=2 and mailto:x@y.z\r\nnews:a.b\r\n",
        "2024-01-15\n1 2 3\n7\n12\n34\n12 \n 34\n2\n",
        "aaaa\naaa\naa\na\n",
        "xa\nbx a\nb\nab\nc:\\TEMP\nA.B axb\n",
        "ab\nx\ny a b\n  \n \n\na\r\nb a\n\nb",
        std::string("zero\0http://a\0b\nhttp://c\0\n", 25),
        std::string(300, 'a') + "\n" + std::string(100, 'b') + "http://" + std::string(200, 'c'),
    };
    TempDir dir;
    for (const std::string& text : cases) {
        ExpectSameAsWholeText(dir.Write("case.txt", text), patterns);
    }
}

TEST(ExtractFileMatches, SameMatchesAsWholeTextOnRandomTexts) {
    const std::vector<std::string> patterns = PatternsUnderTest();
    const std::string pieces[] = {"http://", "HTTP://", "a",    "b", "x", "y", "1",        "23", "-",
                                  " ",       "\n",      "\r\n", ".", "/", ":", "c:\\temp", "aa", "\n\n"};
    std::mt19937 random(20261216);
    TempDir dir;
    for (int round = 0; round < 150; ++round) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(0, 60)(random);
        for (int i = 0; i < count; ++i) {
            text += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
        }
        ExpectSameAsWholeText(dir.Write("random.txt", text), patterns);
    }
}

// A file of a megabyte and more is read by a second thread while the first searches: the same
// matches, offsets and places as one search of the whole text, across block borders, lines longer
// than the room kept before a block, and runs that hold no place to cut.
TEST(ExtractFileMatches, FileReadAheadGivesTheMatchesOfOneSearch) {
    BuildLinkPatterns();
    std::vector<std::string> patterns(LinkPatterns.begin(), LinkPatterns.end());
    for (const char* custom : {"aa", "a-1 ", "c:\\temp"}) {
        patterns.push_back(PatternForSearchType(12, custom));
    }
    const std::string pieces[] = {"http://",
                                  "HTTP://a.b/",
                                  "a",
                                  "x",
                                  "1",
                                  "23",
                                  "-",
                                  " ",
                                  "\n",
                                  "\r\n",
                                  "/",
                                  ":",
                                  "c:\\temp",
                                  "aa",
                                  "mailto:",
                                  std::string(300, '7'),
                                  "http://" + std::string(700, 'p') + "/",
                                  std::string(2000, 'w') + "\n"};
    std::mt19937 random(32);
    std::string text;
    while (text.size() < (size_t{1} << 20) + (size_t{1} << 16)) {
        text += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
    }
    TempDir dir;
    const std::string path = dir.Write("large.txt", text);
    for (const std::string& pattern : patterns) {
        MatchList expected;
        ExtractMatches(text, pattern, true, expected);
        const auto expectedPlaces = ReferencePlaces(text, expected);
        for (const size_t blockBytes : {size_t{256}, size_t{4096}}) {
            for (const bool context : {true, false}) {
                MatchList found;
                MatchPlaces places(context);
                ExtractFileMatches(path, pattern, found, blockBytes, nullptr, &places);
                ASSERT_EQ(Offsets(found), Offsets(expected)) << pattern << ", block " << blockBytes;
                ASSERT_EQ(Lines(found), Lines(expected)) << pattern << ", block " << blockBytes;
                ASSERT_EQ(RecordedPlaces(places), context ? expectedPlaces : WithoutContext(expectedPlaces))
                    << pattern << ", block " << blockBytes;
            }
        }
    }
}

TEST(ExtractFileMatches, LinesLongerThanTheBlock) {
    BuildLinkPatterns();
    const std::string link = "http://" + std::string(100'000, 'a') + "/x";
    TempDir dir;
    const std::string path =
        dir.Write("long.txt", "http://first\n" + link + " tail http://b\n" + std::string(50'000, '7') + "\nend");
    MatchList found;
    ExtractFileMatches(path, PatternForSearchType(3, ""), found, 16);
    EXPECT_EQ(Lines(found), (std::vector<std::string>{"http://first", link, "http://b"}));
    ExtractFileMatches(path, PatternForSearchType(9, ""), found, 16);
    EXPECT_EQ(Lines(found), (std::vector<std::string>{std::string(50'000, '7')}));
}

// A source of one line of links, spaces between them, that tells the most it was asked for at once.
class OneLongLine final : public ByteSource {
public:
    explicit OneLongLine(size_t links) : m_left(links * kLink.size()) {}
    size_t Read(char* buffer, size_t size) override {
        m_largestRead = std::max(m_largestRead, size);
        const size_t given = std::min(size, m_left);
        for (size_t i = 0; i < given; ++i) {
            buffer[i] = kLink[(m_given + i) % kLink.size()];
        }
        m_given += given;
        m_left -= given;
        return given;
    }
    std::string Name() const override { return "one long line"; }
    size_t LargestRead() const { return m_largestRead; }

    static constexpr std::string_view kLink = "http://a.example/ ";

private:
    size_t m_left;
    size_t m_given = 0;
    size_t m_largestRead = 0;
};

TEST(ExtractSourceMatches, LineWithoutEndIsReadInBlocks) {
    BuildLinkPatterns();
    // 36 MB in one line: cut after a space, as a large file is, the buffer stays a few blocks.
    const size_t links = 2'000'000;
    OneLongLine source(links);
    MatchList found;
    ExtractSourceMatches(source, PatternForSearchType(3, ""), found, 64 << 10);
    EXPECT_EQ(found.Size(), links);
    EXPECT_LE(source.LargestRead(), size_t{256} << 10);
}

// Files in /proc report a size of 0 and hold text: both readers take them to their end.
TEST(ExtractFileMatches, FileThatReportsNoSizeIsReadToItsEnd) {
    const std::string path = "/proc/version";
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || info.st_size != 0) {
        GTEST_SKIP() << path << " is missing or reports its size here";
    }
    const std::string text = ReadFileText(path);
    ASSERT_NE(text.find("Linux"), std::string::npos) << text;
    // A pattern that stays within lines (read block by block) and one that does not (read whole).
    for (const std::string& pattern : {PatternForSearchType(12, "linux"), std::string("(L.nux)")}) {
        MatchList expected;
        ExtractMatches(text, pattern, true, expected);
        MatchList found;
        ExtractFileMatches(path, pattern, found);
        EXPECT_FALSE(found.Empty()) << pattern;
        EXPECT_EQ(Lines(found), Lines(expected)) << pattern;
    }
}

// A process's page map is as long as its address space: it is cut where reading must stop.
TEST(ExtractFileMatches, FileThatNeverEndsIsCut) {
    const std::string path = "/proc/self/pagemap";
    if (access(path.c_str(), R_OK) != 0) {
        GTEST_SKIP() << path << " cannot be read here";
    }
    EXPECT_EQ(ReadFileText(path).size(), ReadBeyondReportedSize);
    for (const std::string& pattern : {PatternForSearchType(12, "never"), std::string("(n.ver)")}) {
        MatchList found;
        EXPECT_NO_THROW(ExtractFileMatches(path, pattern, found)) << pattern;
    }
}

// Runs the parts of a file on threads of its own, started in reverse order, so that no part can
// rely on another having been searched before it.
class ThreadsForParts final : public PartRunner {
public:
    explicit ThreadsForParts(size_t threads) : m_threads(threads) {}
    size_t Threads() const override { return m_threads; }
    void RunParts(size_t count, const std::function<void(size_t)>& searchPart) override {
        partsRun += count;
        std::vector<std::thread> threads;
        for (size_t part = count; part-- > 0;) {
            threads.emplace_back([&searchPart, part] { searchPart(part); });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    size_t partsRun = 0;

private:
    size_t m_threads;
};

// Large files cut into parts give exactly the matches of one search from the front, wherever the
// bytes that no match can hold fall: before, at and after a cut, a run of others across several
// cuts, none at all. Each part begins after such a byte, a line end or, for most patterns, one
// within a line, so a long line of dense matches is cut as well.
TEST(ExtractFileMatches, FileSearchedInPartsGivesTheMatchesOfOneSearch) {
    BuildLinkPatterns();
    const size_t mib = size_t{1} << 20;
    const auto linesOf = [](size_t bytes, unsigned seed) {
        const std::string pieces[] = {
            "http://a.example/x?q=1", "HTTP://B", "12 34", "5-6", "word ", "\n", "\r\n", "c:\\temp", "7", "http://"};
        std::mt19937 random(seed);
        std::string text;
        while (text.size() < bytes) {
            text += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
        }
        return text;
    };
    // Three threads; each cut after a part that begins at a line start.
    const auto nextCut = [](size_t from, size_t size) { return NextPartCut(from, size, 3); };
    // A link across the byte where each cut of a 32 MiB file falls.
    std::string acrossCuts = linesOf(32 * mib, 1);
    for (size_t cut = nextCut(0, acrossCuts.size()); cut < acrossCuts.size(); cut = nextCut(cut, acrossCuts.size())) {
        acrossCuts.replace(cut - 9, 18, "http://cut/123456");
    }
    // A line end just before the first cut, at the second and just after the third, a link beside
    // each, and none after: four parts.
    std::string endsAtCuts(32 * mib, 'x');
    size_t start = 0;
    for (const size_t shift : {size_t{0}, size_t{1}, size_t{2}}) {
        const size_t lineEnd = nextCut(start, endsAtCuts.size()) - 1 + shift;
        endsAtCuts[lineEnd] = '\n';
        endsAtCuts.replace(lineEnd - 10, 8, "http://a");
        endsAtCuts.replace(lineEnd + 2, 8, "http://b");
        start = lineEnd + 1;
    }
    // One line of 20 MiB among short ones: it spans several cuts, which fall within it.
    const std::string longLine =
        linesOf(3 * mib, 2) + "http://" + std::string(20 * mib, '1') + " " + linesOf(9 * mib, 3);
    // One line of 24 MiB of numbers and links, as in a search index: it is cut within.
    std::string denseLine = linesOf(24 * mib, 5);
    std::replace(denseLine.begin(), denseLine.end(), '\n', ',');
    const std::string patterns[] = {PatternForSearchType(3, ""), PatternForSearchType(9, ""),
                                    PatternForSearchType(12, "c:\\temp")};
    // How many parts for each pattern: 0 for "more than one", since where the bytes fall decides. In
    // "line ends at the cuts" only the line ends are outside the links; for the others 'x' is too.
    const struct {
        const char* name;
        std::string text;
        size_t parts[std::size(patterns)];
    } cases[] = {
        {"random lines", linesOf(40 * mib, 4), {0, 0, 0}},
        {"matches across the cuts", std::move(acrossCuts), {0, 0, 0}},
        {"line ends at the cuts", std::move(endsAtCuts), {4, 0, 0}},
        {"a line across cuts", longLine, {0, 0, 0}},
        {"a line of dense matches", std::move(denseLine), {0, 0, 0}},
        {"none outside the matches", std::string(17 * mib, '2') + " http://end", {1, 1, 0}},
    };
    TempDir dir;
    for (const auto& test : cases) {
        const std::string path = dir.Write("large.txt", test.text);
        for (size_t p = 0; p < std::size(patterns); ++p) {
            const std::string& pattern = patterns[p];
            MatchList expected;
            MatchPlaces expectedPlaces;
            ExtractFileMatches(path, pattern, expected, DefaultBlockBytes, nullptr, &expectedPlaces);
            ThreadsForParts threads(3);
            MatchList found;
            found.Append("left over");
            MatchPlaces places;
            ExtractFileMatches(path, pattern, found, DefaultBlockBytes, &threads, &places);
            if (test.parts[p] == 0) {
                EXPECT_GT(threads.partsRun, 1u) << test.name << ", " << pattern;
            } else {
                EXPECT_EQ(threads.partsRun, test.parts[p]) << test.name << ", " << pattern;
            }
            ASSERT_EQ(found.Size(), expected.Size()) << test.name << ", " << pattern;
            EXPECT_TRUE(found == expected) << test.name << ", " << pattern;
            // The parts count their lines apart; joined, every match has its place in the file.
            EXPECT_TRUE(Offsets(found) == Offsets(expected)) << test.name << ", " << pattern;
            EXPECT_TRUE(RecordedPlaces(places) == RecordedPlaces(expectedPlaces)) << test.name << ", " << pattern;
        }
    }
}

// A file below the size that is worth cutting, a single thread and a pattern that can reach
// across a line end are searched whole.
TEST(ExtractFileMatches, SmallFilesAndCrossingPatternsAreNotCut) {
    TempDir dir;
    const std::string small = dir.Write("small.txt", std::string(PartedFileBytes - 1, 'a'));
    const std::string large = dir.Write("large.txt", std::string(PartedFileBytes, 'a') + "\nab\na\nb");
    const struct {
        std::string path;
        std::string pattern;
        size_t threads;
    } cases[] = {
        {small, "(a)", 4},
        {large, "(a)", 1},
        {large, "(a\\s+b)", 4},
    };
    for (const auto& test : cases) {
        ThreadsForParts threads(test.threads);
        MatchList found;
        ExtractFileMatches(test.path, test.pattern, found, DefaultBlockBytes, &threads);
        EXPECT_EQ(threads.partsRun, 0u) << test.pattern;
    }
}

TEST(ExtractFileMatches, FailuresAsReadFileText) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir / "missing.txt", dir.MakeDir("folder"), fifo}) {
        std::string expected;
        try {
            ReadFileText(path);
        } catch (const AppError& error) {
            expected = error.what();
        }
        ASSERT_FALSE(expected.empty()) << path;
        MatchList found;
        try {
            ExtractFileMatches(path, "(x)", found);
            ADD_FAILURE() << "no error for " << path;
        } catch (const AppError& error) {
            EXPECT_EQ(std::string(error.what()), expected);
        }
    }
    // A pattern that does not compile fails on a file with content, and not on an empty one, as
    // ExtractMatches does on the whole text.
    MatchList found;
    EXPECT_THROW(ExtractFileMatches(dir.Write("a.txt", "a\nb\n"), "(a", found, 2), AppError);
    EXPECT_NO_THROW(ExtractFileMatches(dir.Write("empty.txt", ""), "(a", found, 2));
}

}  // namespace
}  // namespace velmora
