/*
 * Runs the command line tool on archives, compressed files, UTF-16 text and documents, and pins
 * how --extract-depth turns their contents into report rows. A member's row is named by its
 * container's path, "!/" and its own name, repeated for each further level. Small containers are
 * built in memory, while the document files come from a Python script run at test time. Several
 * tests repeat a run with different job counts and want the same bytes, so row order must not
 * depend on which worker finishes first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../core/ArchiveFixtures.h"
#include "../core/TempDir.h"
#include "RunExtract.h"

namespace velmora {
namespace {

using testing::Kind;
using testing::LinkText;
using testing::MakeContainer;
using testing::RunExtract;
using testing::RunResult;
using testing::TempDir;
using testing::Utf16;

using Args = std::vector<std::string>;

// A folder with one container of each shape, named in a fixed order on the command line.
struct Containers {
    // Members are initialised in the order they are declared, so dir must stay first and paths
    // last: the files are written through dir, and paths copies their names.
    TempDir dir;
    std::string plain = dir.Write("plain.txt", LinkText("plain"));
    std::string gz = dir.Write("log.gz", MakeContainer(Kind::Gzip, {{"data", LinkText("gz")}}));
    // Three cases in one archive: a plain page, an archive that needs a second level, and a name
    // with ".." and a line end that must reach the report unchanged.
    std::string zip = dir.Write(
        "site.zip",
        MakeContainer(Kind::Zip, {{"index.html", LinkText("index")},
                                  {"nested.tar.xz", MakeContainer(Kind::TarXz, {{"deep.txt", LinkText("deep")}})},
                                  {"../escape\nname.txt", LinkText("odd")}}));
    std::string utf16 = dir.Write("export.txt", Utf16("http://wide.example/\r\n", false));
    Args paths{plain, gz, zip, utf16};
};

TEST(CliExtractDepth, MembersAndDecodedFilesBecomeRows) {
    const Containers c;
    Args args{"-f", "matches"};
    args.insert(args.end(), c.paths.begin(), c.paths.end());
    // With no depth given, containers are not opened and UTF-16 is not decoded, so only the link
    // of plain.txt is found.
    const RunResult depth0 = RunExtract(args);
    EXPECT_EQ(depth0.exitCode, 0) << depth0.err;
    EXPECT_EQ(depth0.out, "http://plain.example/\n");

    // The gzip and UTF-16 files keep their own names, as they hold one content each, while the zip
    // gives a row for each member and none for itself. At depth 1 nested.tar.xz is not opened,
    // hence its row with 0 matches.
    const std::string depth1Csv =
        "File name;Matches found;Matches\r\n\"" + c.plain + "\";\"1\";\"http://plain.example/\"\r\n\"" + c.gz +
        "\";\"1\";\"http://gz.example/\"\r\n\"" + c.zip + "!/index.html\";\"1\";\"http://index.example/\"\r\n\"" +
        c.zip + "!/nested.tar.xz\";\"0\";\"\"\r\n\"" + c.zip +
        "!/../escape\nname.txt\";\"1\";\"http://odd.example/\"\r\n\"" + c.utf16 +
        "\";\"1\";\"http://wide.example/\"\r\n";
    // Both job counts must give the rows in command line order, members in archive order.
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        Args csv{"-d", "1", "-f", "csv", "-j", jobs};
        csv.insert(csv.end(), c.paths.begin(), c.paths.end());
        const RunResult depth1 = RunExtract(csv);
        EXPECT_EQ(depth1.exitCode, 0) << depth1.err;
        EXPECT_EQ(depth1.out, depth1Csv);
    }
    // The second level opens nested.tar.xz, and its link comes out at the place of that member,
    // between those of index.html and the odd name.
    Args deep{"--extract-depth", "2", "-f", "matches", c.zip};
    const RunResult depth2 = RunExtract(deep);
    EXPECT_EQ(depth2.exitCode, 0) << depth2.err;
    EXPECT_EQ(depth2.out, "http://index.example/\nhttp://deep.example/\nhttp://odd.example/\n");
}

TEST(CliExtractDepth, DamagedAndExpandingMembersFailOnTheirOwn) {
    const TempDir dir;
    // A member of 128 MB of zeros shrinks to about 128 kB: past the ratio the README states.
    const std::string bomb =
        dir.Write("bomb.zip", MakeContainer(Kind::Zip, {{"zeros.bin", std::string(std::size_t{128} << 20, '\0')},
                                                        {"after.txt", LinkText("after")}}));
    // Bytes that begin like gzip and do not decompress are damaged; bytes that only begin like an
    // archive are a file of their own.
    const std::string fake =
        dir.Write("fake.zip", std::string("\x1F\x8B\x08\x00", 4) + " not really http://fake.example/");
    // No explicit length is needed here, unlike for the gzip bytes above, whose fourth byte is a
    // NUL that would end a C string.
    const std::string text = dir.Write("text.zip", "PK\x03\x04 not really a zip http://text.example/");
    const RunResult run = RunExtract({"-d", "1", "-f", "matches", bomb, fake, text});
    // Two bad containers make the exit code 1 but do not stop the run: text.zip, named last, is
    // still searched. The link inside fake.zip is not reported, as damaged data is not searched as
    // plain text.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "http://text.example/\n");
    // The ratio holds for the whole read of the archive: the member after the bomb is not read afresh.
    const std::string bombLines =
        "Cannot read file \"" + bomb + "!/zeros.bin\". It expands more than 100 times, the limit for a container\n" +
        "Cannot read file \"" + bomb + "!/after.txt\". Its container expands more than 100 times, the limit for a " +
        "container\n";
    // Comparing only the start leaves the reason given for fake.zip open, but fixes the order of
    // the messages.
    EXPECT_TRUE(run.err.starts_with(bombLines + "Cannot read file \"" + fake + "\". ")) << run.err;
}

// -1 and 101 lie just outside the range; the others are not whole numbers, the last one being
// empty. The message names the long option even though -d was typed.
TEST(CliExtractDepth, WrongDepthIsAUsageError) {
    for (const char* depth : {"-1", "101", "x", "1.5", ""}) {
        SCOPED_TRACE(depth);
        const RunResult run = RunExtract({"-d", depth, "."});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("--extract-depth needs a number from 0 to 100"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(CliExtractDepth, DocumentsGiveTheSameRowsWhateverTheJobs) {
    const testing::TempDir dir;
    const std::string command =
        "/usr/bin/python3 " VELMORA_SOURCE_DIR "/tests/fixtures/make_documents.py " + dir.Path();
    // The searches below need the files this script writes, so the test stops here if it fails.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Args files{dir / "box.bin", dir / "site-gz.bin", dir / "doc.bin", dir / "mail.bin", dir / "locked.bin"};
    std::string expected;
    for (const char* jobs : {"1", "2", "4"}) {
        SCOPED_TRACE(jobs);
        Args args{"-d", "1", "-f", "csv", "-j", jobs};
        args.insert(args.end(), files.begin(), files.end());
        const testing::RunResult run = testing::RunExtract(args);
        // A locked document is reported as an error in each run, and the rows of the other files
        // must still come out.
        EXPECT_NE(run.err.find("It is encrypted and needs a password"), std::string::npos) << run.err;
        // The run with one job becomes the reference, and the later runs are compared with it byte
        // for byte.
        if (expected.empty()) {
            expected = run.out;
            // Each message, attachment and searched record is a row, in file order.
            for (const std::string& row : {dir / "box.bin!/1", dir / "box.bin!/2!/boxed.txt", dir / "box.bin!/3",
                                           dir / "site-gz.bin!/http://site.example/e", dir / "mail.bin!/part-2"}) {
                // The quotes around the name make it match a whole cell: "box.bin!/1" is not
                // satisfied by a row ending in "!/10".
                EXPECT_NE(expected.find("\"" + row + "\""), std::string::npos) << row << "\n" << expected;
            }
        }
        EXPECT_EQ(run.out, expected);
    }
}

TEST(CliExtractDepth, DocumentsInsideContainersGiveTheSameRowsWhateverTheJobs) {
    const testing::TempDir dir;
    const std::string command =
        "/usr/bin/python3 " VELMORA_SOURCE_DIR "/tests/fixtures/make_documents.py " + dir.Path();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // These two files hold documents inside containers and containers inside documents, so both
    // kinds of nesting are followed.
    const std::string held = dir / "held-documents.bin";
    const std::string attached = dir / "attached-documents.bin";
    std::string expected;
    for (const char* jobs : {"1", "2", "4"}) {
        SCOPED_TRACE(jobs);
        // Depth 3 is what the deepest rows below need: "!/deep.zip!/box2.mbox!/3" takes three
        // steps from the file on disk.
        const testing::RunResult run = testing::RunExtract({"-d", "3", "-f", "csv", "-j", jobs, held, attached});
        if (expected.empty()) {
            expected = run.out;
            for (const std::string& row :
                 {held + "!/box.mbox!/2!/boxed.txt\";\"1\";\"http://boxed.example/",
                  held + "!/site.warc.gz!/http://site.example/e\";\"1\";\"http://converted.example/",
                  held + "!/mail.eml!/notes.txt\";\"1\";\"http://attachment.example/file",
                  attached + "!/site.warc!/http://site.example/a\";\"1\";\"http://gzipped.example/",
                  attached + "!/deep.zip!/inner.tar.gz!/x.txt\";\"1\";\"http://tarred.example/",
                  attached + "!/deep.zip!/box2.mbox!/3\";\"1\";\"http://message3.example/"}) {
                // Each text runs from the name through the count to the link, so the added quotes
                // open the first cell and close the last. A link found under the wrong member
                // would not match.
                EXPECT_NE(expected.find("\"" + row + "\""), std::string::npos) << row << "\n" << expected;
            }
        }
        // On the first pass this compares the output with itself; it tells something from the
        // second job count on.
        EXPECT_EQ(run.out, expected);
    }
}

}  // namespace
}  // namespace velmora
