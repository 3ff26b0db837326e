/*
 * Checks how the program finds its settings folder and its language files, using throwaway folder
 * trees in place of a real installation. Each test builds a tree in a temporary folder, asks the
 * code under test for paths, and compares them as plain strings, so a trailing slash counts.
 * Environment variables, the current folder and the message table belong to the whole process, so
 * the tests that change them put them back for those that follow. The last test runs the parts
 * together: locate the folders, load the settings, then save them.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "TempDir.h"
#include "fileio/AppError.h"
#include "i18n/ProgramFolders.h"
#include "i18n/Settings.h"
#include "i18n/UnitMsgs.h"

namespace velmora {
namespace {

// Sets an environment variable (nullptr: removes it) for the life of the object.
class ScopedEnvironment {
public:
    // Keeps only the pointer to the name, so the name must outlive the object; string literals do.
    // The old value is copied, because the setenv or unsetenv below may invalidate what getenv
    // returned.
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    // An empty m_old means the variable was not set, which differs from set to "", so it is
    // removed again rather than left empty.
    ~ScopedEnvironment() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }
    // A copy would restore the old value a second time, perhaps after a later change.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(ProgramFolders, TellsTheLayoutFromWhatLiesAroundTheExecutable) {
    const struct {
        const char* name;
        std::vector<std::string> files;  // below the temporary folder; a trailing "/" makes a folder
        std::string executableFolder;
        bool installed;
    } cases[] = {
        {"installed", {"usr/bin/", "usr/share/velmora/lang/english.lng"}, "usr/bin", true},
        {"installed, folder written with a trailing slash", {"usr/bin/", "usr/share/velmora/lang/"}, "usr/bin/", true},
        {"build folder", {"build/bin/english.lng", "build/bin/deutsch.lng"}, "build/bin", false},
        {"language files beside it win over share/",
         {"usr/bin/deutsch.lng", "usr/share/velmora/lang/"},
         "usr/bin",
         false},
        {"unpacked folder", {"velmora-1.0/english.lng"}, "velmora-1.0", false},
        {"bin without share/velmora", {"opt/bin/", "opt/share/other/"}, "opt/bin", false},
        {"share/velmora/lang beside a folder not named bin",
         {"opt/tools/", "opt/share/velmora/lang/"},
         "opt/tools",
         false},
        {"a folder named .lng is no language file", {"usr/bin/x.lng/", "usr/share/velmora/lang/"}, "usr/bin", true},
        {"the executable alone", {"somewhere/"}, "somewhere", false},
    };
    // Fixes the configuration home, so the settings folder expected for installed layouts does not
    // depend on who runs the test.
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", "/config/home");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, since a leftover .lng file or share folder would change the
        // layout the next case sees.
        testing::TempDir dir;
        for (const std::string& file : c.files) {
            // Both arms are cast to void because only the effect on disk matters and the results
            // are dropped.
            file.back() == '/' ? (void)dir.MakeDir(file) : (void)dir.Write(file, "msgDone=x\r\n");
        }
        const std::string executableFolder = dir / c.executableFolder;
        const ProgramFolders folders = LocateProgramFolders(executableFolder);
        EXPECT_EQ(folders.installed, c.installed);
        if (c.installed) {
            EXPECT_EQ(folders.settingsFolder, "/config/home/velmora");
            EXPECT_EQ(folders.languageFolder, dir / "usr/share/velmora/lang");
        } else {
            // Outside an installation both folders are the executable's folder, spelled as it was
            // passed in.
            EXPECT_EQ(folders.settingsFolder, executableFolder);
            EXPECT_EQ(folders.languageFolder, executableFolder);
        }
    }
}

TEST(ProgramFolders, InstalledSettingsFollowTheConfigurationHome) {
    testing::TempDir dir;
    dir.MakeDir("usr/bin");
    dir.MakeDir("usr/share/velmora/lang");
    const struct {
        const char* configHome;
        const char* home;
        std::string settingsFolder;
    } cases[] = {
        {"/xdg", "/home/u", "/xdg/velmora"},
        {"/xdg/", "/home/u", "/xdg/velmora"},
        {nullptr, "/home/u", "/home/u/.config/velmora"},
        {"", "/home/u", "/home/u/.config/velmora"},
        // A relative XDG_CONFIG_HOME is to be ignored.
        {"relative/config", "/home/u", "/home/u/.config/velmora"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configHome == nullptr ? "unset" : c.configHome);
        // Both objects end with the iteration, so each case starts from the original environment.
        const ScopedEnvironment configHome("XDG_CONFIG_HOME", c.configHome);
        const ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(LocateProgramFolders(dir / "usr/bin").settingsFolder, c.settingsFolder);
    }
}

TEST(ProgramFolders, ExecutableFolderIsWhereThisProgramLies) {
    EXPECT_EQ(ExecutableFolder(), std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

// A bare name is taken from the current folder first, then from the shipped language files.
TEST(ProgramFolders, FindsBareLanguageFileNamesAmongTheShippedOnes) {
    testing::TempDir dir;
    const std::string shipped = dir.MakeDir("lang");
    dir.Write("lang/deutsch.lng", "x");
    dir.Write("lang/english.lng", "x");
    dir.Write("cwd/english.lng", "x");
    dir.MakeDir("cwd/sub");
    const std::filesystem::path previous = std::filesystem::current_path();
    // Bare names are looked up against the current folder, so the test moves into one that holds
    // its own english.lng but no deutsch.lng. A failed EXPECT_EQ does not leave the loop, so the
    // restore after it still runs.
    std::filesystem::current_path(dir / "cwd");
    const struct {
        std::string path;
        std::string languageFolder;
        std::string found;
    } cases[] = {
        {"deutsch.lng", shipped, shipped + "/deutsch.lng"},
        {"deutsch.lng", shipped + "/", shipped + "/deutsch.lng"},
        {"english.lng", shipped, "english.lng"},  // the current folder's own
        {"./deutsch.lng", shipped, "./deutsch.lng"},
        {"sub/deutsch.lng", shipped, "sub/deutsch.lng"},
        {dir / "x/deutsch.lng", shipped, dir / "x/deutsch.lng"},
        {"missing.lng", shipped, "missing.lng"},
        {"deutsch.lng", "", "deutsch.lng"},
        {"", shipped, ""},
        {"..", shipped, ".."},
        {"sub", shipped, "sub"},  // a folder in the current folder is no file: not looked up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " in " + c.languageFolder);
        EXPECT_EQ(FindLanguageFile(c.path, c.languageFolder), c.found);
    }
    std::filesystem::current_path(previous);
}

TEST(ProgramFolders, CreatesMissingFoldersForTheOwnerOnly) {
    testing::TempDir dir;
    // Two levels are missing here, config and velmora inside it, so the parent must be created
    // too.
    const std::string folder = dir / "config/velmora";
    CreateFolders(folder);
    CreateFolders(folder);  // existing already: nothing to do
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits and leaves the permissions: 0700 gives the owner
    // everything and others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A plain file standing where a parent folder is needed makes creation fail; the error names
    // the whole folder asked for, not the file in the way.
    dir.Write("file", "x");
    try {
        CreateFolders(dir / "file/velmora");
        ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create folder \"" + (dir / "file/velmora") + "\". Not a directory");
    }
}

// Installed: the settings go to a configuration folder that does not exist before the first end of
// the program, and the default language comes from the shipped files.
TEST(ProgramFolders, SettingsOfTheInstalledLayoutRoundTrip) {
    testing::TempDir dir;
    dir.MakeDir("usr/bin");
    dir.Write("usr/share/velmora/lang/english.lng", "msgDone=shipped\r\n");
    const std::filesystem::path previous = std::filesystem::current_path();
    // The current folder is empty, so english.lng can only come from the shipped files.
    std::filesystem::current_path(dir.MakeDir("cwd"));
    const MessageTable saved = Messages();
    // setenv copies the value, so the temporary string behind c_str() need only last for this
    // statement.
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", (dir / "config").c_str());

    const ProgramFolders folders = LocateProgramFolders(dir / "usr/bin");
    std::optional<Settings> settings;
    LoadSettings(settings, folders.settingsFolder, nullptr, folders.languageFolder);
    EXPECT_EQ(Messages().msgDone, "shipped");
    SaveSettings(settings, folders.settingsFolder);
    // The bare name is saved, not the path of the shipped file it was found at.
    EXPECT_EQ(testing::ReadAll(dir / "config/velmora/settings.ini"), "LanguageFile=english.lng\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "usr/bin/settings.ini"));

    // Loading replaced the texts in the shared table, so the copy taken before it goes back.
    Messages() = saved;
    std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace velmora
