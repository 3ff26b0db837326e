#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FolderFiles.h"
#include "HostileFolder.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "core/expansion.h"
#include "fileio/AppError.h"
#include "fileio/FileTests.h"
#include "i18n/UnitMsgs.h"

namespace velmora {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

using Paths = std::vector<std::string>;

// An independent walk of a tree without link cycles: depth first, in the order the OS lists each
// folder, folders entered, only non-folders reported.
Paths ListingOrder(const std::string& folder) {
    Paths files;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::follow_directory_symlink);
         it != fs::recursive_directory_iterator(); ++it) {
        if (!fs::is_directory(it->path())) {
            files.push_back(it->path().string());
        }
    }
    return files;
}

Paths Collect(const std::string& folder) {
    Paths list;
    testing::CollectFolderPaths(folder, list);
    return list;
}

struct Row {
    std::string path;
    std::string pattern;
    bool operator==(const Row&) const = default;
};

struct Expansion {
    std::vector<Row> rows;
    std::string summary;
};

Expansion Expand(const Paths& entries, const std::string& pattern = "(p)") {
    Expansion result;
    result.summary = ExpandEntries(entries, pattern, [&](const std::string& path, const std::string& rowPattern) {
        result.rows.push_back({path, rowPattern});
    });
    return result;
}

Paths RowPaths(const Expansion& expansion) {
    Paths paths;
    for (const Row& row : expansion.rows) {
        paths.push_back(row.path);
    }
    return paths;
}

std::string ErrorLine(const std::string& path) {
    return "\"" + path + "\" is not a file/folder.\r\n";
}

// Restores the message table's error-line text that a test replaces, as a language file would.
class ErrorTextOverride {
public:
    explicit ErrorTextOverride(std::string text) : m_saved(std::exchange(Messages().msgIsNotFileFolder, text)) {}
    ~ErrorTextOverride() { Messages().msgIsNotFileFolder = m_saved; }

private:
    std::string m_saved;
};

TEST(FileAndFolderTests, FollowLinksAndRefuseSpecialFiles) {
    TempDir dir;
    const std::string file = dir.Write("file.txt", "x");
    const std::string folder = dir.MakeDir("folder");
    ASSERT_EQ(symlink(file.c_str(), (dir / "link-to-file").c_str()), 0);
    ASSERT_EQ(symlink(folder.c_str(), (dir / "link-to-folder").c_str()), 0);
    ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        bool isFile;
        bool isFolder;
    } cases[] = {
        {file, true, false},
        {folder, false, true},
        {folder + "/", false, true},
        {dir / "link-to-file", true, false},
        {dir / "link-to-folder", false, true},
        {dir / "dangling", false, false},
        {dir / "fifo", false, false},
        {"/dev/null", false, false},
        {dir / "missing", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsFile(c.path), c.isFile) << c.path;
        EXPECT_EQ(IsFolder(c.path), c.isFolder) << c.path;
    }
}

TEST(CollectFolderFiles, DepthFirstInListingOrderWithDotFiles) {
    TempDir dir;
    for (const char* name : {"t/a.txt", "t/b.txt", "t/.hidden", "t/S/s1.txt", "t/S/s2.txt", "t/S/deep/d.txt",
                             "t/.dotdir/x.txt", "t/T/t.txt", "t/z.bin"}) {
        dir.Write(name, "content");
    }
    dir.MakeDir("t/empty/emptier");
    const Paths found = Collect(dir / "t");
    EXPECT_EQ(found, ListingOrder(dir / "t"));
    Paths sorted = found;
    std::sort(sorted.begin(), sorted.end());
    const std::string t = dir / "t/";
    EXPECT_EQ(sorted, (Paths{t + ".dotdir/x.txt", t + ".hidden", t + "S/deep/d.txt", t + "S/s1.txt", t + "S/s2.txt",
                             t + "T/t.txt", t + "a.txt", t + "b.txt", t + "z.bin"}));
}

TEST(CollectFolderFiles, TrailingSlashGivesTheSamePaths) {
    TempDir dir;
    dir.Write("d/one.txt", "1");
    dir.Write("d/sub/two.txt", "2");
    const Paths plain = Collect(dir / "d");
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(Collect(dir / "d/"), plain);
    EXPECT_EQ(Collect(dir / "d//"), plain);
    for (const std::string& path : plain) {
        EXPECT_EQ(path.find("//"), std::string::npos) << path;
    }
}

TEST(CollectFolderFiles, NothingFromEmptyMissingOrFileArguments) {
    TempDir dir;
    dir.MakeDir("only-folders/a/b");
    dir.MakeDir("only-folders/c");
    const std::string file = dir.Write("file.txt", "x");
    for (const std::string& folder : {dir / "only-folders", dir / "missing", file, std::string()}) {
        EXPECT_TRUE(Collect(folder).empty()) << folder;
    }
}

// The names of a folder's entries in the order the OS lists them.
Paths ListedNames(const std::string& folder) {
    Paths names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(CollectFolderFiles, EachFolderOnceByTheFirstRoute) {
    TempDir dir;
    dir.Write("d/A/x.txt", "x");
    // A second route to A, and links back to folders the walk is inside: each folder is listed once,
    // by the route the walk meets first.
    ASSERT_EQ(symlink("A", (dir / "d/L").c_str()), 0);
    ASSERT_EQ(symlink("..", (dir / "d/A/up").c_str()), 0);
    ASSERT_EQ(symlink(".", (dir / "d/A/self").c_str()), 0);
    const Paths names = ListedNames(dir / "d");
    const std::string firstRoute =
        *std::find_if(names.begin(), names.end(), [](const std::string& name) { return name == "A" || name == "L"; });
    Paths found;
    EXPECT_EQ(testing::CollectFolderPaths(dir / "d", found), "");
    EXPECT_EQ(found, Paths{dir / "d/" + firstRoute + "/x.txt"});
}

// The folders a named folder lies in lead back to it: links to them are cycles, whether they point
// one level up or to the root (as every process's "root" in /proc does).
TEST(CollectFolderFiles, LinksToFoldersAboveAreNotFollowed) {
    TempDir dir;
    dir.Write("above.txt", "x");
    const std::string file = dir.Write("d/e/x.txt", "x");
    ASSERT_EQ(symlink("..", (dir / "d/up").c_str()), 0);
    ASSERT_EQ(symlink("../..", (dir / "d/e/upup").c_str()), 0);
    ASSERT_EQ(symlink("/", (dir / "d/e/root").c_str()), 0);
    Paths found;
    EXPECT_EQ(testing::CollectFolderPaths(dir / "d", found), "");
    EXPECT_EQ(found, Paths{file});
}

// Folder i holds file.txt, folder a (folder i + 1) and b, a link to a: 2^20 routes lead to the last
// of the 21 folders. Each is listed once, so each file gives one path, in depth-first order.
TEST(CollectFolderFiles, DiamondOfLinksListsEachFolderOnce) {
    TempDir dir;
    std::string folder = dir.MakeDir("diamond");
    for (int level = 0; level <= 20; ++level) {
        dir.Write(folder.substr(dir.Path().size() + 1) + "/file.txt", std::to_string(level));
        if (level < 20) {
            fs::create_directory(folder + "/a");
            ASSERT_EQ(symlink("a", (folder + "/b").c_str()), 0);
            folder += "/a";
        }
    }
    Paths found;
    EXPECT_EQ(testing::CollectFolderPaths(dir / "diamond", found), "");
    std::vector<int> levels;
    for (const std::string& path : found) {
        levels.push_back(std::stoi(testing::ReadAll(path)));
    }
    std::sort(levels.begin(), levels.end());
    std::vector<int> expected(21);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(levels, expected);
}

// A nest far deeper than a small stack could hold were the walk to recurse per level.
TEST(CollectFolderFiles, DeepTreeOnASmallStack) {
    TempDir dir;
    const testing::NestedFolders nest(dir.Path(), "d", 1000, "bottom");
    Paths found;
    std::string summary = "not run";
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 128 << 10), 0);
    struct Walk {
        std::string folder;
        Paths* found;
        std::string* summary;
    } walk{dir.Path(), &found, &summary};
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      auto* job = static_cast<Walk*>(argument);
                      *job->summary = testing::CollectFolderPaths(job->folder, *job->found);
                      return nullptr;
                  },
                  &walk),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(summary, "");
    EXPECT_EQ(found, Paths{nest.FilePath()});
}

std::string CannotOpenFolderLine(const std::string& folder) {
    return "Cannot open folder \"" + folder + "\". Permission denied.\r\n";
}

// The lines of a summary, sorted: where the OS decides the listing order, only the set is fixed.
Paths SortedLines(const std::string& summary) {
    Paths lines;
    for (size_t start = 0, end; (end = summary.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(summary.substr(start, end - start + 2));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(ExpandEntries, FoldersThatCannotBeListedAreNamedWithTheReason) {
    TempDir dir;
    const testing::LockedFolders locked(dir);
    const std::optional<std::string> result = testing::RunUnprivileged([&]() -> std::optional<std::string> {
        if (locked.PermissionsIgnored()) {
            return std::nullopt;
        }
        const Expansion expansion = Expand({locked.Folder()});
        Paths rows = RowPaths(expansion);
        std::sort(rows.begin(), rows.end());
        std::string text;
        for (const std::string& row : rows) {
            text += row + "\n";
        }
        return text + "--\n" + expansion.summary;
    });
    if (!result) {
        GTEST_SKIP() << "no process here is bound by folder permissions";
    }
    std::string expectedSummary;
    for (const std::string& folder : locked.Locked()) {
        expectedSummary += CannotOpenFolderLine(folder);
    }
    const size_t split = result->find("--\n");
    ASSERT_NE(split, std::string::npos) << *result;
    // The siblings of a locked folder are still searched, and no file of a locked folder is reported
    // as neither file nor folder: the folder is named, with the cause.
    EXPECT_EQ(result->substr(0, split), locked.Files()[0] + "\n" + locked.Files()[1] + "\n");
    EXPECT_EQ(SortedLines(result->substr(split + 3)), SortedLines(expectedSummary));
}

TEST(FormatErrorLine, ReplacesPathAndPercentOnly) {
    const struct {
        const char* templateText;
        const char* line;
    } cases[] = {
        {"\"%s\" is not a file/folder.", "\"/p 100%\" is not a file/folder.\r\n"},
        {"no path here", "no path here\r\n"},
        {"100%% sure: %s", "100% sure: /p 100%\r\n"},
        {"%s", "/p 100%\r\n"},
        {"", "\r\n"},
        {"%%s is literal", "%s is literal\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatErrorLine(c.templateText, "/p 100%"), c.line) << c.templateText;
    }
}

TEST(FormatErrorLine, RefusesEveryOtherConversion) {
    for (const char* templateText : {"%d files", "%s and %s", "%n", "%10s", "%-s", "ends in %", "%S", "%%%"}) {
        EXPECT_THROW(FormatErrorLine(templateText, "/p"), AppError) << templateText;
    }
}

TEST(ExpandEntries, FileEntriesFirstThenEachFolderDepthFirst) {
    TempDir dir;
    dir.Write("D1/a.txt", "a");
    dir.Write("D1/S/s.txt", "s");
    dir.Write("D1/b.txt", "b");
    const std::string f = dir.Write("f.txt", "f");
    dir.Write("D2/c.txt", "c");

    const Expansion expansion = Expand({dir / "D1", f, dir / "X", dir / "D2/"}, "(pattern)");
    Paths expected{f};
    for (const std::string& path : ListingOrder(dir / "D1")) {
        expected.push_back(path);
    }
    expected.push_back(dir / "D2/c.txt");
    EXPECT_EQ(RowPaths(expansion), expected);
    for (const Row& row : expansion.rows) {
        EXPECT_EQ(row.pattern, "(pattern)");
    }
    EXPECT_EQ(expansion.summary, ErrorLine(dir / "X"));
}

TEST(ExpandEntries, RepeatsAndSpecialFiles) {
    TempDir dir;
    const std::string f = dir.Write("f.txt", "f");
    const std::string inner = dir.Write("D/inner.txt", "i");
    ASSERT_EQ(mkfifo((dir / "D/fifo").c_str(), 0600), 0);

    // Every time a file is reached it gives a row: named twice, and named and below a named folder.
    // The FIFO below the folder is listed, but is no file when its turn comes.
    const Expansion expansion = Expand({f, dir / "D", "", inner, f});
    EXPECT_EQ(RowPaths(expansion), (Paths{f, inner, f, inner}));
    EXPECT_EQ(expansion.summary, ErrorLine("") + ErrorLine(dir / "D/fifo"));

    const Expansion nothing = Expand({});
    EXPECT_TRUE(nothing.rows.empty());
    EXPECT_TRUE(nothing.summary.empty());
}

TEST(ExpandEntries, ErrorLinesFollowTheMessageTable) {
    TempDir dir;
    const ErrorTextOverride text("Missing!");
    EXPECT_EQ(Expand({dir / "x", dir / "y"}).summary, "Missing!\r\nMissing!\r\n");
}

TEST(ExpandEntries, UnusableErrorTextStopsAtThatPath) {
    TempDir dir;
    const std::string before = dir.Write("before.txt", "1");
    const std::string after = dir.Write("after.txt", "2");
    const ErrorTextOverride text("%s is missing (%d)");
    Paths added;
    EXPECT_THROW(ExpandEntries({before, dir / "missing", after}, "(p)",
                               [&](const std::string& path, const std::string&) { added.push_back(path); }),
                 AppError);
    EXPECT_EQ(added, Paths{before});
}

TEST(CollectDroppedFiles, FolderFilesStandAtTheFolderPlace) {
    TempDir dir;
    const std::string first = dir.Write("first.txt", "1");
    const std::string inner = dir.Write("D/inner.txt", "i");
    const std::string last = dir.Write("last.txt", "2");
    const DroppedFiles dropped = CollectDroppedFiles({first, dir / "D", dir / "gone", last});
    EXPECT_EQ(dropped.files, (Paths{first, inner, last}));
    EXPECT_EQ(dropped.errorSummary, ErrorLine(dir / "gone"));
}

TEST(CollectDroppedFiles, OnlyRegularFilesOfADroppedFolder) {
    TempDir dir;
    const std::string inner = dir.Write("D/inner.txt", "i");
    ASSERT_EQ(mkfifo((dir / "D/fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "D/dangling").c_str()), 0);
    // The same files and lines as a search of the folder; the lines come in listing order.
    const DroppedFiles dropped = CollectDroppedFiles({dir / "D"});
    const Expansion searched = Expand({dir / "D"});
    EXPECT_EQ(dropped.files, Paths{inner});
    EXPECT_EQ(dropped.errorSummary, searched.summary);
    EXPECT_EQ(SortedLines(dropped.errorSummary),
              SortedLines(ErrorLine(dir / "D/dangling") + ErrorLine(dir / "D/fifo")));
}

}  // namespace
}  // namespace velmora
