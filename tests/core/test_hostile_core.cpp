// The core against hostile input that the command-line tool cannot produce on purpose: a file that
// goes between its expansion and its search, paths longer than the kernel takes in one call, error
// texts from a language file that cannot be used, and a settings file that is a folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "FolderFiles.h"
#include "HostileFolder.h"
#include "TempDir.h"
#include "core/expansion.h"
#include "core/extraction.h"
#include "core/patterns.h"
#include "fileio/AppError.h"
#include "fileio/ByteSource.h"
#include "fileio/FileTests.h"
#include "fileio/LongPath.h"
#include "i18n/Settings.h"
#include "i18n/UnitMsgs.h"

namespace velmora {
namespace {

using testing::ReadAll;
using testing::TempDir;

std::string ErrorOf(const auto& action) {
    try {
        action();
    } catch (const AppError& error) {
        return error.what();
    }
    ADD_FAILURE() << "no error";
    return {};
}

TEST(HostileCore, FileRemovedAfterItWasQueued) {
    BuildLinkPatterns();
    TempDir dir;
    dir.Write("D/a.txt", "http://a.example/");
    dir.Write("D/b.txt", "http://b.example/");
    dir.Write("D/c.txt", "http://c.example/");
    std::vector<ResultRow> rows;
    const std::string summary = ExpandEntries(
        {dir / "D"}, PatternForSearchType(3, ""),
        [&](const std::string& path, const std::string& pattern) { rows.push_back(NewResultRow(path, pattern)); });
    ASSERT_EQ(summary, "");
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(unlink(rows[1].path.c_str()), 0);

    const ResultRow before = rows[1];
    EXPECT_EQ(ErrorOf([&] { SearchPendingRow(rows[1]); }),
              "Cannot open file \"" + rows[1].path + "\". No such file or directory");
    EXPECT_TRUE(rows[1].IsPending());
    EXPECT_EQ(rows[1].countText, before.countText);
    EXPECT_EQ(rows[1].statusText, before.statusText);
    for (const size_t other : {0u, 2u}) {
        SearchPendingRow(rows[other]);
        ASSERT_FALSE(rows[other].IsPending());
        EXPECT_EQ(rows[other].countText, "1") << rows[other].path;
    }
}

TEST(HostileCore, PathsLongerThanPathMaxAreListedTestedAndRead) {
    TempDir dir;
    // 18 levels of 250-byte names: every piece fits, the whole does not.
    const testing::NestedFolders tree(dir.Path(), std::string(250, 'n'), 18, "http://deep.example/");
    const std::string file = tree.FilePath();
    const std::string folder = file.substr(0, file.rfind('/'));
    ASSERT_GT(folder.size(), static_cast<size_t>(PATH_MAX));

    EXPECT_TRUE(IsFolder(folder));
    EXPECT_TRUE(IsFolder(folder + "/"));
    EXPECT_TRUE(IsFile(file));
    EXPECT_FALSE(IsFile(folder + "/missing.txt"));
    EXPECT_EQ(ReadFileText(file), "http://deep.example/");
    std::vector<std::string> found;
    testing::CollectFolderPaths(dir.Path(), found);
    EXPECT_EQ(found, std::vector<std::string>{file});

    // A relative path walks in pieces from the current folder.
    const std::string relative = folder.substr(dir.Path().size() + 1) + "/bottom.txt";
    ASSERT_GT(relative.size(), static_cast<size_t>(PATH_MAX));
    const int cwd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    struct stat info {};
    EXPECT_EQ(StatPath(relative, info), 0);
    EXPECT_EQ(info.st_size, 20);
    EXPECT_EQ(fchdir(cwd), 0);
    close(cwd);

    // Failures keep the kernel's reasons: a missing folder on the way, a name longer than any path.
    const struct {
        std::string path;
        int error;
    } failures[] = {
        {dir / std::string(PATH_MAX, 'x'), ENAMETOOLONG},
        {folder + "/gone/deep.txt", ENOENT},
        {dir / "gone" + folder.substr(dir.Path().size()), ENOENT},
    };
    for (const auto& failure : failures) {
        errno = 0;
        EXPECT_EQ(OpenPath(failure.path, O_RDONLY | O_CLOEXEC), -1);
        EXPECT_EQ(errno, failure.error) << failure.path.substr(0, 80);
        EXPECT_EQ(StatPath(failure.path, info), -1);
        EXPECT_EQ(errno, failure.error) << failure.path.substr(0, 80);
    }
}

TEST(HostileCore, UnusableErrorTextIsReportedShortlyWithThePath) {
    const std::string megabyte(1 << 20, 'x');
    const struct {
        std::string templateText;
        std::string quoted;
    } cases[] = {
        {"%d %s %n", "%d %s %n"},
        {megabyte + "%n", std::string(60, 'x') + "..."},
        {std::string("%s\0%d", 5), "%s..."},
    };
    for (const auto& c : cases) {
        const std::string message = ErrorOf([&] { FormatErrorLine(c.templateText, "/data/gone"); });
        EXPECT_EQ(message, "Cannot report \"/data/gone\" as neither file nor folder: the text \"" + c.quoted +
                               "\" of msgIsNotFileFolder may hold one \"%s\" for the path and \"%%\" for a percent "
                               "sign, but no other conversion");
    }
}

TEST(HostileCore, SettingsFileThatIsAFolder) {
    TempDir dir;
    const std::string settingsPath = SettingsPath(dir.Path());
    ASSERT_EQ(mkdir(settingsPath.c_str(), 0700), 0);

    // A folder is no settings file: the defaults hold and nothing is reported. The language file it
    // then names, english.lng, is looked for in the current folder, where none is.
    std::optional<Settings> settings;
    const int cwd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    EXPECT_NO_THROW(LoadSettings(settings, dir.Path(), nullptr));
    EXPECT_EQ(fchdir(cwd), 0);
    close(cwd);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->list.Value("LanguageFile"), "english.lng");
    // Saving cannot replace a folder; the error names the full path and the reason.
    EXPECT_EQ(ErrorOf([&] { SaveSettings(settings, dir.Path()); }),
              "Cannot create file \"" + settingsPath + "\". Is a directory");
    struct stat info {};
    ASSERT_EQ(stat(settingsPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

}  // namespace
}  // namespace velmora
