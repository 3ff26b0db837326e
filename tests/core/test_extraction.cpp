/*
 * Checks the life of a result row, from waiting in a queue to holding its matches, along with the
 * two helpers a search rests on. NewResultRow makes a pending row from a path and a pattern;
 * SearchPendingRow then reads that file, collects the matches and fills in count, status and
 * elapsed time. File reading and time formatting are also tested alone, so their exact error texts
 * and digits are pinned apart from a search. Failures arrive as AppError and must leave the row
 * pending.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "TempDir.h"
#include "core/extraction.h"
#include "core/patterns.h"
#include "fileio/AppError.h"
#include "fileio/ByteSource.h"
#include "i18n/UnitMsgs.h"

namespace velmora {
namespace {

using testing::TempDir;

TEST(ResultRow, NewRowContents) {
    const ResultRow row = NewResultRow("/data/a.txt", "(x)");
    EXPECT_EQ(row.path, "/data/a.txt");
    EXPECT_EQ(row.countText, "0");
    EXPECT_EQ(row.elapsedText, "00:00:00");
    EXPECT_EQ(row.statusText, "Waiting...");
    EXPECT_EQ(row.pattern, "(x)");
    EXPECT_TRUE(row.IsPending());
}

// The last field is milliseconds, padded to two digits but not cut to them: 7 gives "07" and 432
// stays "432". Hours are not wrapped into days, so 360'000'000 ms reads as 100 hours.
TEST(FormatElapsedTime, Table) {
    const struct {
        uint32_t milliseconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00:00"},
        {7, "00:00:00:07"},
        {65'432, "00:01:05:432"},
        {59'999, "00:00:59:999"},
        {3'600'000, "01:00:00:00"},
        {360'000'000, "100:00:00:00"},
        {4'294'967'295u, "1193:02:47:295"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatElapsedTime(c.milliseconds), c.text) << c.milliseconds;
    }
    // The difference of two readings survives a wrap of the counter.
    const uint32_t before = 0xFFFFFF00u;
    // Unsigned subtraction works modulo 2^32: 0x10 - 0xFFFFFF00 is 0x110, which is 272 ms.
    const uint32_t after = 0x00000010u;
    EXPECT_EQ(FormatElapsedTime(after - before), "00:00:00:272");
}

TEST(ReadFileText, ReadsBytesUnchanged) {
    TempDir dir;
    EXPECT_EQ(ReadFileText(dir.Write("empty", "")), "");
    // The explicit length keeps the zero bytes; without it the string would end after "a".
    const std::string bytes("a\0b\r\n\xff\0", 7);
    EXPECT_EQ(ReadFileText(dir.Write("zeros", bytes)), bytes);
}

TEST(ReadFileText, FailuresNameFullPathAndReason) {
    TempDir dir;
    // With no writer, a plain blocking open of a FIFO for reading would hang, so this case must
    // return an error instead of waiting.
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir / "missing.txt", "No such file or directory"},
        {dir.MakeDir("folder"), "Is a directory"},
        {fifo, "Invalid argument"},
    };
    for (const auto& c : cases) {
        try {
            ReadFileText(c.path);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const AppError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + c.path + "\". " + c.reason);
        }
    }
}

TEST(ReadFileText, RelativePathIsNamedInFull) {
    TempDir dir;
    const std::string saved = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is put back at the end for later
    // tests.
    std::filesystem::current_path(dir.Path());
    try {
        ReadFileText("sub/../gone.txt");
        ADD_FAILURE();
    } catch (const AppError& error) {
        // The expected text has "sub/.." folded away although no folder "sub" exists, and
        // canonical() resolves any links in the temporary folder's own path.
        EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + std::filesystem::canonical(dir.Path()).string() +
                                                 "/gone.txt\". No such file or directory");
    }
    std::filesystem::current_path(saved);
}

TEST(SearchPendingRow, FillsRowFromFile) {
    BuildLinkPatterns();
    TempDir dir;
    // The first link ends at the closing quote and the second at "<"; the upper-case scheme
    // matches too and keeps its case.
    ResultRow row = NewResultRow(dir.Write("page.html", "<a href=\"http://a.org/x\">HTTP://B.org</a>"),
                                 PatternForSearchType(3, ""));
    SearchPendingRow(row);
    ASSERT_FALSE(row.IsPending());
    EXPECT_EQ(row.countText, "2");
    EXPECT_EQ(row.matches->Size(), 2u);
    EXPECT_EQ((*row.matches)[1], "HTTP://B.org");
    EXPECT_EQ(row.statusText, "Done.");
    // Eleven characters with three colons is the four-part form, such as "00:00:00:07", in place
    // of the pending row's "00:00:00".
    EXPECT_EQ(row.elapsedText.size(), 11u);
    EXPECT_EQ(std::count(row.elapsedText.begin(), row.elapsedText.end(), ':'), 3);

    ResultRow empty = NewResultRow(dir.Write("empty.txt", ""), PatternForSearchType(3, ""));
    SearchPendingRow(empty);
    EXPECT_EQ(empty.countText, "0");
    // A count of "0" looks the same before and after a search; the list being present, though
    // empty, tells them apart.
    EXPECT_TRUE(empty.matches.has_value());
    EXPECT_TRUE(empty.matches->Empty());
}

TEST(SearchPendingRow, FailureLeavesRowAsItWas) {
    TempDir dir;
    ResultRow row = NewResultRow(dir / "gone.txt", "(x)");
    // Sets the status a running search shows, so the check below proves that a failure does not
    // overwrite it.
    row.statusText = Messages().msgExtracting;
    EXPECT_THROW(SearchPendingRow(row), AppError);
    EXPECT_TRUE(row.IsPending());
    EXPECT_EQ(row.countText, "0");
    EXPECT_EQ(row.elapsedText, "00:00:00");
    EXPECT_EQ(row.statusText, "Extracting...");

    // A search that fails names the file it met, as a file that cannot be opened does.
    const std::string searched = dir.Write("a.txt", "abc");
    ResultRow badPattern = NewResultRow(searched, "(a");
    badPattern.statusText = Messages().msgExtracting;
    try {
        SearchPendingRow(badPattern);
        ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
        const std::string message = error.what();
        // rfind with position 0 tests only for a prefix, leaving the rest of the message open.
        // Offset 2 is the end of "(a", where the closing parenthesis is missed.
        EXPECT_EQ(message.rfind("Cannot search file \"" + searched + "\". Cannot compile the pattern at offset 2", 0),
                  0u)
            << message;
    }
    EXPECT_TRUE(badPattern.IsPending());
    EXPECT_EQ(badPattern.statusText, "Extracting...");
}

}  // namespace
}  // namespace velmora
