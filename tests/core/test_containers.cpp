#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ArchiveFixtures.h"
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
using testing::MakeContainer;
using testing::Member;
using testing::TempDir;
using testing::Utf16;

// One row after its search: its caption and matches, or the failure's message.
struct Searched {
    std::string caption;
    std::vector<std::string> matches;
    std::string error;
    bool operator==(const Searched&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Searched& row) {
    out << "{" << row.caption << ":";
    for (const std::string& match : row.matches) {
        out << " " << match;
    }
    return out << (row.error.empty() ? "" : " error: " + row.error) << "}";
}

std::vector<ResultRow> ListRows(const std::string& path, int depth, const ContainerLimits& limits = {}) {
    BuildLinkPatterns();
    std::vector<ResultRow> rows;
    ListContainerRows(
        path, depth,
        [&](ContainerRow found) {
            ResultRow row = NewResultRow(found.caption, PatternForSearchType(3, ""));
            row.extractDepth = depth;
            row.member = found.member;
            rows.push_back(std::move(row));
        },
        limits);
    return rows;
}

// Lists a file's rows at depth and searches them in order with one reader, as a pass does.
std::vector<Searched> SearchAtDepth(const std::string& path, int depth, const ContainerLimits& limits = {}) {
    std::vector<Searched> searched;
    ContainerReader reader(limits);
    for (ResultRow& row : ListRows(path, depth, limits)) {
        Searched result{row.path, {}, {}};
        try {
            SearchPendingRow(row, &reader);
            for (const std::string_view match : *row.matches) {
                result.matches.emplace_back(match);
            }
        } catch (const AppError& error) {
            result.error = error.what();
        }
        searched.push_back(std::move(result));
    }
    return searched;
}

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
    } cases[] = {
        {"member",
         {std::uint64_t{1} << 20, std::uint64_t{1} << 40, std::uint64_t{1} << 40, 100},
         "It expands to more than 1 MB, the limit for one file inside a container"},
        {"total",
         {std::uint64_t{1} << 40, std::uint64_t{2} << 20, std::uint64_t{1} << 40, 100},
         "Its container expands to more than 2 MB, the limit for one container"},
        {"ratio",
         {std::uint64_t{1} << 40, std::uint64_t{1} << 40, std::uint64_t{1} << 20, 100},
         "It expands more than 100 times, the limit for a container"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Searched> rows = SearchAtDepth(zip, 1, c.limits);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0],
                  (Searched{zip + "!/zeros.bin", {}, "Cannot read file \"" + zip + "!/zeros.bin\". " + c.reason}));
        EXPECT_EQ(rows[1], (Searched{zip + "!/after.txt", Links({"after"}), ""}));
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

}  // namespace
}  // namespace velmora
