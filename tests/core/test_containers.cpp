#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "ArchiveFixtures.h"
#include "SearchedRows.h"
#include "TempDir.h"
#include "core/containers.h"
#include "core/extraction.h"
#include "core/patterns.h"
#include "fileio/AppError.h"
#include "fileio/ByteSource.h"

namespace velmora {
namespace {

using testing::Kind;
using testing::LinkText;
using testing::ListRows;
using testing::MakeContainer;
using testing::Member;
using testing::SearchAtDepth;
using testing::Searched;
using testing::SearchRow;
using testing::TempDir;
using testing::Utf16;

std::vector<std::string> Links(std::initializer_list<const char*> hosts) {
    std::vector<std::string> links;
    for (const char* host : hosts) {
        links.push_back("http://" + std::string(host) + ".example/");
    }
    return links;
}

TEST(ContainerRows, EveryKindAtDepthOne) {
    const TempDir dir;
    const std::vector<Member> members = {{"a.txt", LinkText("a")}, {"sub/b.txt", LinkText("b")}};
    for (const Kind kind : {Kind::Zip, Kind::Tar, Kind::TarGz, Kind::TarBz2, Kind::TarXz, Kind::TarZst, Kind::SevenZip,
                            Kind::Cpio, Kind::Iso}) {
        SCOPED_TRACE(testing::KindName(kind));
        // The name says nothing: what a file is comes from its bytes.
        const std::string path =
            dir.Write(std::string("archive-") + testing::KindName(kind) + ".bin", MakeContainer(kind, members));
        const std::vector<Searched> rows = SearchAtDepth(path, 1);
        ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(rows);
        std::vector<Searched> expected = {{path + "!/a.txt", Links({"a"}), ""},
                                          {path + "!/sub/b.txt", Links({"b"}), ""}};
        if (kind == Kind::Iso && rows[0].caption != expected[0].caption) {
            std::swap(expected[0], expected[1]);  // ISO 9660 lists a folder's entries in its own order
        }
        EXPECT_EQ(rows, expected);
        // At depth 0 the archive is one file of raw bytes.
        const std::vector<ResultRow> raw = ListRows(path, 0);
        ASSERT_EQ(raw.size(), 1u);
        EXPECT_EQ(raw[0].path, path);
        EXPECT_FALSE(raw[0].member);
    }
    for (const Kind kind : {Kind::Gzip, Kind::Bzip2, Kind::Xz, Kind::Zstd}) {
        SCOPED_TRACE(testing::KindName(kind));
        const std::string path = dir.Write(std::string("file-") + testing::KindName(kind) + ".txt",
                                           MakeContainer(kind, {{"data", LinkText("c")}}));
        EXPECT_EQ(SearchAtDepth(path, 1), (std::vector<Searched>{{path, Links({"c"}), ""}}));
        const std::vector<ResultRow> raw = ListRows(path, 0);
        ASSERT_EQ(raw.size(), 1u);
        EXPECT_EQ(raw[0].path, path);
    }
}

TEST(ContainerRows, EachLevelOfNestingTakesOneUnitOfDepth) {
    const TempDir dir;
    const std::string inner = MakeContainer(Kind::TarGz, {{"deep.txt", LinkText("deep")}});
    const std::string zip = dir.Write(
        "outer.zip", MakeContainer(Kind::Zip, {{"first.txt", LinkText("first")},
                                               {"inner.tar.gz", inner},
                                               {"note.gz", MakeContainer(Kind::Gzip, {{"data", LinkText("gz")}})},
                                               {"last.txt", LinkText("last")}}));
    EXPECT_EQ(SearchAtDepth(zip, 1), (std::vector<Searched>{{zip + "!/first.txt", Links({"first"}), ""},
                                                            {zip + "!/inner.tar.gz", {}, ""},
                                                            {zip + "!/note.gz", {}, ""},
                                                            {zip + "!/last.txt", Links({"last"}), ""}}));
    const std::vector<Searched> deeper = {{zip + "!/first.txt", Links({"first"}), ""},
                                          {zip + "!/inner.tar.gz!/deep.txt", Links({"deep"}), ""},
                                          {zip + "!/note.gz", Links({"gz"}), ""},
                                          {zip + "!/last.txt", Links({"last"}), ""}};
    EXPECT_EQ(SearchAtDepth(zip, 2), deeper);
    EXPECT_EQ(SearchAtDepth(zip, 100), deeper);

    // A 7z archive needs to seek in its bytes, which a member cannot give: its rows fail on their own.
    const std::string seven = dir.Write(
        "seven.tar", MakeContainer(Kind::Tar, {{"inner.7z", MakeContainer(Kind::SevenZip, {{"s.txt", LinkText("s")}})},
                                               {"after.txt", LinkText("after")}}));
    const std::vector<Searched> rows = SearchAtDepth(seven, 2);
    ASSERT_GE(rows.size(), 2u);
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].caption.starts_with(seven + "!/inner.7z")) << rows[i];
        EXPECT_TRUE(rows[i].error.starts_with("Cannot read file \"" + seven + "!/inner.7z")) << rows[i];
    }
    EXPECT_EQ(rows.back(), (Searched{seven + "!/after.txt", Links({"after"}), ""}));
}

TEST(ContainerRows, Utf16TextIsSearchedAsUtf8) {
    const TempDir dir;
    const std::string text = "http://u.example/ and http://v.example/\r\n";
    for (const bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "LE" : "BE");
        const std::string path = dir.Write(littleEndian ? "le.txt" : "be.txt", Utf16(text, littleEndian));
        EXPECT_EQ(SearchAtDepth(path, 1), (std::vector<Searched>{{path, Links({"u", "v"}), ""}}));
        EXPECT_EQ(SearchAtDepth(path, 0), (std::vector<Searched>{{path, {}, ""}}));
        const std::string zip = dir.Write(littleEndian ? "le.zip" : "be.zip",
                                          MakeContainer(Kind::Zip, {{"w.txt", Utf16(text, littleEndian)}}));
        EXPECT_EQ(SearchAtDepth(zip, 1), (std::vector<Searched>{{zip + "!/w.txt", Links({"u", "v"}), ""}}));
    }
    // A lone surrogate and an odd last byte become U+FFFD; the text around them stays.
    const std::string broken =
        std::string("\xFF\xFE", 2) + std::string("\x00\xD8", 2) + Utf16(text, true).substr(2) + "x";
    const std::string path = dir.Write("broken.txt", broken);
    EXPECT_EQ(SearchAtDepth(path, 1), (std::vector<Searched>{{path, Links({"u", "v"}), ""}}));
    ContainerReader reader;
    EXPECT_EQ(velmora::ReadAll(reader.Open(path, 1, nullptr)), "\xEF\xBF\xBD" + text + "\xEF\xBF\xBD");
}

TEST(ContainerRows, MemberNamesAreShownAsTheyAre) {
    const TempDir dir;
    const std::vector<std::string> names = {"../up.txt", "/etc/absolute.txt", "line\nbreak.txt", "bad\xFF\xFEname.txt"};
    std::vector<Member> members;
    for (const std::string& name : names) {
        members.push_back({name, LinkText("n")});
    }
    const std::string tar = dir.Write("names.tar", MakeContainer(Kind::Tar, members));
    const std::vector<Searched> rows = SearchAtDepth(tar, 1);
    ASSERT_EQ(rows.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(rows[i], (Searched{tar + "!/" + names[i], Links({"n"}), ""}));
    }
    // Nothing was written anywhere: the folder holds the archive alone, its parent no "up.txt".
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Path()).parent_path() / "up.txt"));
}

TEST(ContainerRows, FaultsNameArchiveAndMember) {
    const TempDir dir;
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += LinkText("line" + std::to_string(i));
    }
    // A damaged zip: the compressed bytes of the first member are overwritten.
    std::string zip = MakeContainer(Kind::Zip, {{"hurt.txt", text}, {"fine.txt", LinkText("fine")}});
    const size_t data = zip.find("hurt.txt") + 8;
    for (size_t i = data + 40; i < data + 400; ++i) {
        zip[i] = static_cast<char>(i * 7);
    }
    const std::string damaged = dir.Write("damaged.zip", zip);
    const std::vector<Searched> rows = SearchAtDepth(damaged, 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].caption, damaged + "!/hurt.txt");
    EXPECT_TRUE(rows[0].error.starts_with("Cannot read file \"" + damaged + "!/hurt.txt\". ")) << rows[0].error;
    EXPECT_EQ(rows[1], (Searched{damaged + "!/fine.txt", Links({"fine"}), ""}));

    // A truncated tar.gz: the members before the cut, then one row for the rest, which fails. The
    // bytes of the second member do not compress, so that the cut lies well inside them.
    std::string noise(std::size_t{512} << 10, '\0');
    unsigned state = 1;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    const std::string whole =
        MakeContainer(Kind::TarGz, {{"one.txt", LinkText("one")}, {"two.bin", noise}, {"three.txt", LinkText("x")}});
    const std::string cut = dir.Write("cut.tar.gz", whole.substr(0, whole.size() / 2));
    const std::vector<Searched> cutRows = SearchAtDepth(cut, 1);
    ASSERT_GE(cutRows.size(), 2u) << ::testing::PrintToString(cutRows);
    EXPECT_EQ(cutRows[0], (Searched{cut + "!/one.txt", Links({"one"}), ""}));
    EXPECT_EQ(cutRows.back().caption, cut);
    EXPECT_TRUE(cutRows.back().error.starts_with("Cannot read file \"" + cut)) << cutRows.back().error;

    // An encrypted member, and a file that claims to be gzip but is not.
    const std::string locked = dir.Write("locked.zip", MakeContainer(Kind::Zip, {{"secret.txt", text}}, "pass"));
    EXPECT_EQ(SearchAtDepth(locked, 1),
              (std::vector<Searched>{
                  {locked + "!/secret.txt", {}, "Cannot read file \"" + locked + "!/secret.txt\". It is encrypted"}}));
    const std::string fake = dir.Write("fake.gz", std::string("\x1F\x8B\x08\x00", 4) + "garbage http://g.example/");
    const std::vector<Searched> fakeRows = SearchAtDepth(fake, 1);
    ASSERT_EQ(fakeRows.size(), 1u);
    EXPECT_EQ(fakeRows[0].caption, fake);
    EXPECT_TRUE(fakeRows[0].error.starts_with("Cannot read file \"" + fake + "\". ")) << fakeRows[0].error;
}

TEST(ContainerRows, ExpansionStopsAtEachLimit) {
    const TempDir dir;
    const std::string zeros(std::size_t{4} << 20, '\0');
    const std::string zip =
        dir.Write("bomb.zip", MakeContainer(Kind::Zip, {{"zeros.bin", zeros}, {"after.txt", LinkText("after")}}));
    const std::string gz = dir.Write("bomb.gz", MakeContainer(Kind::Gzip, {{"data", zeros}}));
    const struct {
        const char* name;
        ContainerLimits limits;
        const char* reason;
        const char* laterReason;  // what the members after it give; none: they are searched
    } cases[] = {
        {"member",
         {std::uint64_t{1} << 20, std::uint64_t{1} << 40, std::uint64_t{1} << 40, 100},
         "It expands to more than 1 MB, the limit for one file inside a container",
         nullptr},
        {"total",
         {std::uint64_t{1} << 40, std::uint64_t{2} << 20, std::uint64_t{1} << 40, 100},
         "Its container expands to more than 2 MB, the limit for one container",
         "Its container expands to more than 2 MB, the limit for one container"},
        {"ratio",
         {std::uint64_t{1} << 40, std::uint64_t{1} << 40, std::uint64_t{1} << 20, 100},
         "It expands more than 100 times, the limit for a container",
         "Its container expands more than 100 times, the limit for a container"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Searched> rows = SearchAtDepth(zip, 1, c.limits);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0],
                  (Searched{zip + "!/zeros.bin", {}, "Cannot read file \"" + zip + "!/zeros.bin\". " + c.reason}));
        // The limits are the read's: a member after a limit that ends it is not read afresh.
        const Searched after =
            c.laterReason == nullptr
                ? Searched{zip + "!/after.txt", Links({"after"}), ""}
                : Searched{zip + "!/after.txt", {}, "Cannot read file \"" + zip + "!/after.txt\". " + c.laterReason};
        EXPECT_EQ(rows[1], after);
        EXPECT_EQ(SearchAtDepth(gz, 1, c.limits),
                  (std::vector<Searched>{{gz, {}, "Cannot read file \"" + gz + "\". " + c.reason}}));
    }
}

TEST(ContainerReader, ReadsOnThroughAnArchiveOpenedOnce) {
    const TempDir dir;
    std::vector<Member> members;
    for (int i = 0; i < 5; ++i) {
        members.push_back({"m" + std::to_string(i) + ".txt", LinkText("m" + std::to_string(i))});
    }
    for (const Kind kind : {Kind::TarXz, Kind::Zip}) {
        SCOPED_TRACE(testing::KindName(kind));
        const std::string path =
            dir.Write(std::string("once.") + testing::KindName(kind), MakeContainer(kind, members));
        std::vector<ResultRow> rows = ListRows(path, 1);
        ASSERT_EQ(rows.size(), 5u);
        ContainerReader reader;
        SearchPendingRow(rows[0], &reader);
        // Gone from the folder: the rows after the first are reached in the archive already open.
        ASSERT_EQ(unlink(path.c_str()), 0);
        for (size_t i = 1; i < rows.size(); ++i) {
            SearchPendingRow(rows[i], &reader);
            EXPECT_EQ(rows[i].countText, "1");
        }
        // Going back needs the archive from its start, and it is gone.
        ResultRow again = rows[2];
        again.matches.reset();
        EXPECT_THROW(SearchPendingRow(again, &reader), AppError);
    }
}

// A gzip stream whose end is cut off: its header reads, its bytes do not.
std::string TruncatedGzip(const std::string& host) {
    std::string noise;
    unsigned state = 7;
    for (int i = 0; i < 4000; ++i) {
        state = state * 1103515245u + 12345u;
        noise += static_cast<char>(state >> 16);
    }
    const std::string whole = MakeContainer(Kind::Gzip, {{"data", LinkText(host) + noise}});
    return whole.substr(0, whole.size() / 2);
}

// Runs a shell command in dir; fails the test when it fails.
void Shell(const TempDir& dir, const std::string& command) {
    const std::string line = "cd '" + dir.Path() + "' && " + command + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << command;
}

TEST(ContainerFaults, EveryMemberAfterAFailingOneIsSearched) {
    const TempDir dir;
    // Encrypted as the zip tool does it, with the sizes before each member's bytes.
    for (int i = 0; i < 3; ++i) {
        dir.Write("s" + std::to_string(i) + ".txt", LinkText("secret"));
    }
    Shell(dir, "zip -q -P pass enc.zip s0.txt s1.txt s2.txt && gzip -k enc.zip");
    const std::string encrypted = testing::ReadAll(dir / "enc.zip");
    const struct {
        const char* name;
        std::string bytes;
        int depth;
        std::string prefix;  // of the failing members' captions, after the file's path
        std::vector<std::string> failing;
        const char* reason;  // of each failing member
        std::string found;   // caption of the member found after them
    } cases[] = {
        {"enc.zip", encrypted, 1, "!/", {"s0.txt", "s1.txt", "s2.txt"}, "It is encrypted", ""},
        {"enc.zip.gz",
         testing::ReadAll(dir / "enc.zip.gz"),
         1,
         "!/",
         {"s0.txt", "s1.txt", "s2.txt"},
         "It is encrypted",
         ""},
        {"outer.zip",
         MakeContainer(Kind::Zip, {{"enc.zip", encrypted}, {"after.txt", LinkText("after")}}),
         2,
         "!/enc.zip!/",
         {"s0.txt", "s1.txt", "s2.txt"},
         "It is encrypted",
         "!/after.txt"},
        {"enc.tar.gz",
         MakeContainer(Kind::TarGz, {{"enc.zip", encrypted}, {"after.txt", LinkText("after")}}),
         2,
         "!/enc.zip!/",
         {"s0.txt", "s1.txt", "s2.txt"},
         "It is encrypted",
         "!/after.txt"},
        {"cut.tar.gz",
         MakeContainer(Kind::TarGz,
                       {{"a.gz", TruncatedGzip("a")}, {"b.gz", TruncatedGzip("b")}, {"after.txt", LinkText("after")}}),
         2,
         "!/",
         {"a.gz", "b.gz"},
         "",
         "!/after.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, c.bytes);
        std::vector<ResultRow> rows = ListRows(path, c.depth);
        const size_t expected = c.failing.size() + (c.found.empty() ? 0 : 1);
        ASSERT_EQ(rows.size(), expected) << ::testing::PrintToString(SearchAtDepth(path, c.depth));
        // The pass reads the archive once: gone from the folder after its first row, the rest are
        // still reached, past every failure.
        ContainerReader reader;
        for (size_t i = 0; i < rows.size(); ++i) {
            std::string error;
            try {
                SearchPendingRow(rows[i], &reader);
            } catch (const AppError& failure) {
                error = failure.what();
            }
            if (i == 0) {
                ASSERT_EQ(unlink(path.c_str()), 0);
            }
            if (i < c.failing.size()) {
                const std::string caption = path + c.prefix + c.failing[i];
                EXPECT_EQ(rows[i].path, caption);
                EXPECT_TRUE(error.starts_with("Cannot read file \"" + caption + "\". " + c.reason)) << error;
            } else {
                EXPECT_EQ(rows[i].path, path + c.found);
                EXPECT_EQ(error, "");
                EXPECT_EQ(rows[i].countText, "1");
            }
        }
    }
}

TEST(ContainerFaults, SevenZipWithEncryptedMembersGivesOneRowEach) {
    const TempDir dir;
    dir.Write("a.txt", LinkText("a"));
    dir.Write("b.txt", LinkText("b"));
    Shell(dir, "7z a -ppass locked.7z a.txt b.txt");
    const std::string path = dir / "locked.7z";
    const std::vector<Searched> rows = SearchAtDepth(path, 1);
    ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string caption = path + (i == 0 ? "!/a.txt" : "!/b.txt");
        EXPECT_EQ(rows[i].caption, caption);
        EXPECT_TRUE(rows[i].error.starts_with("Cannot read file \"" + caption + "\". ")) << rows[i].error;
    }
}

TEST(ContainerFaults, ListingPastTheLimitIsNoSuccess) {
    const TempDir dir;
    // The listing looks into each member at depth 2; what it reads of the first one spends the
    // budget of the read, so the nested archive after it cannot be listed: no row may pass for
    // searched.
    const std::string top = dir.Write(
        "top.zip", MakeContainer(Kind::Zip, {{"big.txt", std::string(100'000, 'x')},
                                             {"target.zip", MakeContainer(Kind::Zip, {{"t.txt", LinkText("t")}})}}));
    const ContainerLimits limits{std::uint64_t{1} << 30, std::uint64_t{32} << 10, std::uint64_t{1} << 30, 100};
    const std::vector<Searched> rows = SearchAtDepth(top, 2, limits);
    ASSERT_FALSE(rows.empty());
    for (const Searched& row : rows) {
        EXPECT_TRUE(row.error.starts_with("Cannot read file \"" + top)) << row;
        EXPECT_TRUE(row.error.ends_with("Its container expands to more than 0 MB, the limit for one container")) << row;
    }
}

TEST(ContainerFaults, BytesThatOnlyBeginLikeAnArchiveAreAFile) {
    const TempDir dir;
    const std::string text = " see http://c.example/ here\n";
    for (const std::string start : {"070707", "070701", "070702", "\xC7\x71", "\x71\xC7"}) {
        SCOPED_TRACE(start);
        const std::string path = dir.Write("text.txt", start + text);
        EXPECT_EQ(SearchAtDepth(path, 1), (std::vector<Searched>{{path, Links({"c"}), ""}}));
        const std::string zip = dir.Write("text.zip", MakeContainer(Kind::Zip, {{"t.txt", start + text}}));
        EXPECT_EQ(SearchAtDepth(zip, 2), (std::vector<Searched>{{zip + "!/t.txt", Links({"c"}), ""}}));
    }
    // An archive of folders alone is the archive's own row, with nothing in it to search.
    Shell(dir, "mkdir -p http:/dir.example && zip -q -r folders.zip http:");
    const std::string folders = dir / "folders.zip";
    EXPECT_EQ(SearchAtDepth(folders, 1), (std::vector<Searched>{{folders, {}, ""}}));
}

TEST(ContainerFaults, EmptyAndConcatenatedCompressedFiles) {
    const TempDir dir;
    for (const Kind kind : {Kind::Gzip, Kind::Bzip2, Kind::Xz, Kind::Zstd}) {
        SCOPED_TRACE(testing::KindName(kind));
        const std::string empty =
            dir.Write(std::string("empty.") + testing::KindName(kind), MakeContainer(kind, {{"data", ""}}));
        EXPECT_EQ(SearchAtDepth(empty, 1), (std::vector<Searched>{{empty, {}, ""}}));
        // Streams one after another are one file, as the decompressing tools read them.
        const std::string two =
            dir.Write(std::string("two.") + testing::KindName(kind),
                      MakeContainer(kind, {{"data", LinkText("a")}}) + MakeContainer(kind, {{"data", LinkText("b")}}));
        EXPECT_EQ(SearchAtDepth(two, 1), (std::vector<Searched>{{two, Links({"a", "b"}), ""}}));
    }
}

TEST(ContainerFaults, RestOfACutArchiveNamesTheArchive) {
    const TempDir dir;
    const std::string tar = MakeContainer(Kind::Tar, {{"one.txt", LinkText("one")}, {"two.txt", LinkText("two")}});
    // Cut inside the second member's header.
    const std::string path = dir.Write("cut.tar", tar.substr(0, 1024 + 100));
    const std::vector<Searched> rows = SearchAtDepth(path, 1);
    ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[0], (Searched{path + "!/one.txt", Links({"one"}), ""}));
    EXPECT_EQ(rows[1].caption, path);
    EXPECT_TRUE(rows[1].error.starts_with("Cannot read file \"" + path + "\". ")) << rows[1].error;
}

// Each row of the file at path searched with a reader of its own, as a row searched alone is.
std::vector<Searched> SearchEachAlone(const std::string& path, int depth) {
    std::vector<Searched> searched;
    for (ResultRow& row : ListRows(path, depth)) {
        ContainerReader own;
        searched.push_back(SearchRow(std::move(row), own));
    }
    return searched;
}

TEST(ContainerRows, EachLayerOfCompressionIsOneLevel) {
    const TempDir dir;
    const std::string tarGz = MakeContainer(Kind::TarGz, {{"a.txt", LinkText("a")}});
    const std::string stacked = dir.Write("t.tar.gz.gz", MakeContainer(Kind::Gzip, {{"data", tarGz}}));
    const std::string text = dir.Write(
        "z.gz.bz2.xz",
        MakeContainer(
            Kind::Xz,
            {{"data", MakeContainer(Kind::Bzip2, {{"data", MakeContainer(Kind::Gzip, {{"data", LinkText("z")}})}})}}));
    const std::string zip = dir.Write("outer.zip", MakeContainer(Kind::Zip, {{"t.tar.gz.gz", testing::ReadAll(stacked)},
                                                                             {"after.txt", LinkText("after")}}));
    const std::string mailbox = dir.Write(
        "box.gz.gz",
        MakeContainer(Kind::Gzip, {{"data", MakeContainer(Kind::Gzip, {{"data",
                                                                        "From a@b.example Sat Jan  1 00:00:00 2000\n"
                                                                        "From: a@b.example\nSubject: s\n\n" +
                                                                            LinkText("m")}})}}));
    const struct {
        std::string path;
        int depth;
        std::vector<Searched> rows;
    } cases[] = {
        // One gzip layer undone: the row is the .tar.gz, under the file's own caption.
        {stacked, 1, {{stacked, {}, ""}}},
        {stacked, 2, {{stacked + "!/a.txt", Links({"a"}), ""}}},
        {stacked, 5, {{stacked + "!/a.txt", Links({"a"}), ""}}},
        {text, 2, {{text, {}, ""}}},
        {text, 3, {{text, Links({"z"}), ""}}},
        {zip, 2, {{zip + "!/t.tar.gz.gz", {}, ""}, {zip + "!/after.txt", Links({"after"}), ""}}},
        {zip, 3, {{zip + "!/t.tar.gz.gz!/a.txt", Links({"a"}), ""}, {zip + "!/after.txt", Links({"after"}), ""}}},
        // The last layer and the mailbox in it are one level, as a .tar.gz is.
        {mailbox, 1, {{mailbox, {}, ""}}},
        {mailbox, 2, {{mailbox + "!/1", Links({"m"}), ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " at depth " + std::to_string(c.depth));
        EXPECT_EQ(SearchAtDepth(c.path, c.depth), c.rows);
        EXPECT_EQ(SearchEachAlone(c.path, c.depth), c.rows);
    }
    // What the row at depth 1 holds is the .tar.gz, byte for byte; so is the member's at depth 2.
    ContainerReader reader;
    EXPECT_EQ(velmora::ReadAll(reader.Open(stacked, 1, nullptr)), tarGz);
    const std::vector<ResultRow> members = ListRows(zip, 2);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(velmora::ReadAll(reader.Open(zip, 2, members[0].member.get())), tarGz);
}

uint32_t LittleEndian32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    }
    return value;
}

void SetLittleEndian32(std::string& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

TEST(ContainerFaults, ReadingOnAndReadingAloneAgreeAroundADamagedZipEntry) {
    const TempDir dir;
    // Sizes in the local headers, as a writer that can seek gives them; deflated members.
    Shell(dir,
          "python3 -c \"import zipfile; z = zipfile.ZipFile('made.zip', 'w', zipfile.ZIP_DEFLATED); "
          "[z.writestr(n + '.txt', 'see http://' + n + '.example/ here\\n') for n in 'abc']; z.close()\"");
    std::string zip = testing::ReadAll(dir / "made.zip");
    // The first member claims its compressed bytes run on over the whole second member, and the
    // central directory cannot be found: reading its bytes to their end finds b.txt after it,
    // passing over it by its size would find c.txt.
    const size_t second = zip.find("PK\x03\x04", 4);
    const size_t third = zip.find("PK\x03\x04", second + 4);
    ASSERT_NE(third, std::string::npos);
    SetLittleEndian32(zip, 18, LittleEndian32(zip, 18) + static_cast<uint32_t>(third - second));
    zip[zip.rfind("PK\x05\x06") + 3] = '\x07';
    const std::string onDisk = dir.Write("long.zip", zip);
    const std::string inTar = dir.Write("long.tar", MakeContainer(Kind::Tar, {{"long.zip", zip}}));
    const std::string gzipped = dir.Write("long.zip.gz", MakeContainer(Kind::Gzip, {{"data", zip}}));
    const struct {
        std::string path;
        int depth;
        std::string prefix;  // of the members' captions
    } cases[] = {{onDisk, 1, onDisk + "!/"},
                 {onDisk, 3, onDisk + "!/"},
                 {inTar, 2, inTar + "!/long.zip!/"},
                 {gzipped, 1, gzipped + "!/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " at depth " + std::to_string(c.depth));
        const std::vector<Searched> readOn = SearchAtDepth(c.path, c.depth);
        ASSERT_EQ(readOn.size(), 3u) << ::testing::PrintToString(readOn);
        EXPECT_EQ(readOn[0].caption, c.prefix + "a.txt");
        EXPECT_TRUE(readOn[0].error.starts_with("Cannot read file \"" + c.prefix + "a.txt\". ")) << readOn[0];
        EXPECT_EQ(readOn[1], (Searched{c.prefix + "b.txt", Links({"b"}), ""}));
        EXPECT_EQ(readOn[2], (Searched{c.prefix + "c.txt", Links({"c"}), ""}));
        EXPECT_EQ(SearchEachAlone(c.path, c.depth), readOn);
    }
}

}  // namespace
}  // namespace velmora
