/*
 * Loads and saves settings.ini through real files in temporary folders and compares the bytes left
 * behind. LoadSettings fills an optional Settings from the file, adds the default language line
 * where needed, then applies the language file to Messages() and to the control targets it is
 * given. SaveSettings writes the held list back, so a load followed by a save shows what one run
 * does to the file. The current folder and the message table outlive a test, so the fixture puts
 * both back. Two cases need a regular file that cannot be opened, and are skipped where there is
 * none.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "TempDir.h"
#include "UnreadableFile.h"
#include "fileio/AppError.h"
#include "i18n/Settings.h"
#include "i18n/UnitMsgs.h"

namespace velmora {
namespace {

using namespace std::string_literals;

// Counts the writes of the main window's captions.
class CountingTargets final : public LanguageTargets {
public:
    void SetControlText(ControlTarget, const std::string&) override { ++writes; }
    // Stays 0 when no language file was applied, and reaches ControlTargetCount when one was.
    int writes = 0;
};

// The executable's folder is a fresh temporary folder, and so is the current folder, where the
// default "english.lng" is looked for.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_exeFolder = m_dir.MakeDir("bin");
        // Remembered before the folder changes, since TearDown needs the way back.
        m_previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.MakeDir("cwd"));
    }
    // Runs while m_dir still exists, so the process has left the temporary folder before that
    // member is destroyed. Without the second step, texts from one test's language file would show
    // up in the next test.
    void TearDown() override {
        std::filesystem::current_path(m_previousFolder);
        Messages() = m_saved;
    }

    std::string SettingsFile() const { return m_exeFolder + "/settings.ini"; }

    testing::TempDir m_dir;
    std::string m_exeFolder;
    CountingTargets m_controls;

private:
    std::filesystem::path m_previousFolder;
    // Copied when the fixture is constructed, before SetUp and the test body, so it holds the
    // texts from before any language file was applied.
    MessageTable m_saved = Messages();
};

TEST(SettingsPath, JoinsTheFolderAndTheFileName) {
    EXPECT_EQ(SettingsPath("/opt/velmora"), "/opt/velmora/settings.ini");
    EXPECT_EQ(SettingsPath("/opt/velmora/"), "/opt/velmora/settings.ini");
    EXPECT_EQ(SettingsPath("/"), "/settings.ini");
}

// One run: the file as it stood before (nullptr for none), and what the run leaves behind without
// using the Language button.
TEST_F(SettingsTest, RoundTripKeepsEveryLineAndDefaultsTheLanguage) {
    // A lone \r, a lone \n and \r\n each end a line, and saving writes them all as \r\n. So
    // "x=1\n\r\n" is x=1 followed by an empty line, and the unended "last" gains its line end. An
    // empty value is filled in place, while a key with a blank before it is a different key, so
    // the default is appended. Text from a zero byte on is dropped; the s suffix keeps that byte
    // in the literal.
    const struct {
        const char* name;
        std::optional<std::string> before;
        std::string after;
    } cases[] = {
        {"no file", std::nullopt, "LanguageFile=english.lng\r\n"},
        {"empty file", "", "LanguageFile=english.lng\r\n"},
        {"lower-case key", "languagefile=other.lng\r\n", "languagefile=other.lng\r\n"},
        {"empty value in the middle", "a=1\r\nLanguageFile=\r\nb=2\r\n", "a=1\r\nLanguageFile=english.lng\r\nb=2\r\n"},
        {"blank before the key", " LanguageFile=x.lng\r\n", " LanguageFile=x.lng\r\nLanguageFile=english.lng\r\n"},
        {"two lines", "LanguageFile=one.lng\r\nLanguageFile=two.lng\r\n",
         "LanguageFile=one.lng\r\nLanguageFile=two.lng\r\n"},
        {"mixed line ends", "[Main]\rx=1\n\r\nLanguageFile=a.lng\r\nlast",
         "[Main]\r\nx=1\r\n\r\nLanguageFile=a.lng\r\nlast\r\n"},
        {"key after a zero byte", "a=1\r\n\0LanguageFile=x.lng"s, "a=1\r\nLanguageFile=english.lng\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case saved, so that "no file" differs from "empty file", where
        // an empty string is written.
        std::filesystem::remove(SettingsFile());
        if (c.before) {
            m_dir.Write("bin/settings.ini", *c.before);
        }
        std::optional<Settings> settings;
        LoadSettings(settings, m_exeFolder, &m_controls);
        ASSERT_TRUE(settings.has_value());
        SaveSettings(settings, m_exeFolder);
        EXPECT_EQ(testing::ReadAll(SettingsFile()), c.after);
    }
}

TEST_F(SettingsTest, AppliesTheFirstLanguageFileLineAndTheButtonChangesThatLine) {
    const std::string one = m_dir.Write("one.lng", "msgDone=One.\r\n");
    const std::string two = m_dir.Write("two.lng", "msgDone=Two.\r\n");
    // The key is matched without regard to case, so the second line is the first match and its
    // file wins over the later one.
    m_dir.Write("bin/settings.ini", "x\r\nlanguagefile=" + one + "\r\nLanguageFile=" + two + "\r\n");

    std::optional<Settings> settings;
    LoadSettings(settings, m_exeFolder, &m_controls);
    EXPECT_EQ(Messages().msgDone, "One.");
    // The language file names msgDone alone, yet the captions are written as well.
    EXPECT_EQ(m_controls.writes, ControlTargetCount);

    // What the Language button records; the changed line takes the key's own spelling.
    settings->list.SetValue("LanguageFile", "/chosen/deutsch.lng");
    SaveSettings(settings, m_exeFolder);
    EXPECT_EQ(testing::ReadAll(SettingsFile()),
              "x\r\nLanguageFile=/chosen/deutsch.lng\r\nLanguageFile=" + two + "\r\n");
}

TEST_F(SettingsTest, DefaultLanguageIsFoundInTheCurrentFolderOnly) {
    // Compared with the text found at the start, not with a literal, so the check does not depend
    // on the default wording.
    const std::string before = Messages().msgDone;
    m_dir.Write("bin/english.lng", "msgDone=beside the program\r\n");
    std::optional<Settings> settings;
    LoadSettings(settings, m_exeFolder, &m_controls);
    EXPECT_EQ(Messages().msgDone, before);
    EXPECT_EQ(m_controls.writes, 0);

    m_dir.Write("cwd/english.lng", "msgDone=current folder\r\n");
    // Drops the list from the first load, which would otherwise be held on to, as there is still
    // no settings.ini.
    settings.reset();
    LoadSettings(settings, m_exeFolder, &m_controls);
    EXPECT_EQ(Messages().msgDone, "current folder");
}

// A settings file holds a few lines: what lies beyond its first mebibyte is damage and is read no
// further, however large the file is.
TEST_F(SettingsTest, OnlyTheFirstMebibyteOfAHugeFileIsRead) {
    const std::string line = "LanguageFile=first.lng\r\n";
    std::string bytes = line;
    // Each added line is 104 bytes long, so a cut at 1048576 bytes falls inside a line: after the
    // 24 bytes of the first line and 10082 whole lines, 24 bytes remain.
    while (bytes.size() < (size_t{3} << 20)) {
        bytes += "x=" + std::string(100, 'y') + "\r\n";
    }
    { std::ofstream(SettingsFile(), std::ios::binary) << bytes; }
    std::optional<Settings> settings;
    LoadSettings(settings, m_exeFolder, &m_controls);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->list.Value("LanguageFile"), "first.lng");
    const std::string kept = settings->list.ToBytes();
    // The line cut short gets a line end of its own from ToBytes, which is two bytes more than
    // were read.
    EXPECT_LE(kept.size(), (size_t{1} << 20) + 2);
    EXPECT_EQ(kept.substr(0, 1000), bytes.substr(0, 1000));
}

TEST_F(SettingsTest, ListHeldBeforeStaysWhenThereIsNoFile) {
    std::optional<Settings> settings = Settings{};
    settings->list.SetValue("Kept", "yes");
    // Without control targets the load still completes the list.
    LoadSettings(settings, m_exeFolder, nullptr);
    EXPECT_EQ(settings->list.ToBytes(), "Kept=yes\r\nLanguageFile=english.lng\r\n");

    m_dir.Write("bin/settings.ini", "LanguageFile=file.lng\r\n");
    LoadSettings(settings, m_exeFolder, nullptr);
    // A file that exists replaces the held list instead of merging with it: "Kept" is gone.
    EXPECT_EQ(settings->list.ToBytes(), "LanguageFile=file.lng\r\n");
}

TEST_F(SettingsTest, FolderNamedLikeTheFileCountsAsMissingAndCannotBeWritten) {
    m_dir.MakeDir("bin/settings.ini");
    std::optional<Settings> settings;
    LoadSettings(settings, m_exeFolder, nullptr);
    EXPECT_EQ(settings->list.ToBytes(), "LanguageFile=english.lng\r\n");
    try {
        SaveSettings(settings, m_exeFolder);
        ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
        // rfind with position 0 can match only at the start, so this tests the prefix and leaves
        // the reason after it open.
        EXPECT_EQ(std::string(error.what()).rfind("Cannot create file \"" + SettingsFile() + "\". ", 0), 0u)
            << error.what();
    }
}

TEST_F(SettingsTest, SaveWithoutSettingsWritesNothing) {
    SaveSettings(std::nullopt, m_exeFolder);
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(SettingsTest, UnreadableFileRaisesAndIsNotOverwrittenAtTheEnd) {
    const std::string target = testing::UnreadableRegularFile();
    if (target.empty()) {
        GTEST_SKIP() << "no regular file here that cannot be opened for reading";
    }
    // Placed where the default would be found, so that applying a language too early would show in
    // msgDone and in the write count.
    m_dir.Write("cwd/english.lng", "msgDone=applied\r\n");
    ASSERT_EQ(symlink(target.c_str(), SettingsFile().c_str()), 0);
    std::optional<Settings> settings;
    try {
        LoadSettings(settings, m_exeFolder, &m_controls);
        ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + SettingsFile() + "\". " + std::strerror(EACCES));
    }
    // The load throws, yet leaves a Settings behind, whose unreadable flag tells SaveSettings to
    // keep away from the file.
    ASSERT_TRUE(settings.has_value());
    EXPECT_TRUE(settings->unreadable);
    EXPECT_TRUE(settings->list.Lines().empty()) << "no default before the file was read";
    EXPECT_EQ(m_controls.writes, 0);
    EXPECT_NE(Messages().msgDone, "applied");

    // Whatever the file holds by the end of the run, this run does not replace it.
    std::filesystem::remove(SettingsFile());
    // Removing the path took away the link, not its target, so this is an ordinary file that could
    // be overwritten. Only the flag from the failed load holds the save back.
    m_dir.Write("bin/settings.ini", "the user's own lines\r\n");
    settings->list.SetValue("LanguageFile", "picked.lng");
    SaveSettings(settings, m_exeFolder);
    EXPECT_EQ(testing::ReadAll(SettingsFile()), "the user's own lines\r\n");
}

TEST_F(SettingsTest, UnreadableLanguageFileRaisesAfterTheDefaultIsSet) {
    const std::string target = testing::UnreadableRegularFile();
    if (target.empty()) {
        GTEST_SKIP() << "no regular file here that cannot be opened for reading";
    }
    ASSERT_EQ(symlink(target.c_str(), (m_dir / "cwd/english.lng").c_str()), 0);
    std::optional<Settings> settings;
    EXPECT_THROW(LoadSettings(settings, m_exeFolder, &m_controls), AppError);
    // The flag concerns settings.ini alone. Here that file was merely absent, so the save goes
    // ahead and writes the default set before the language file failed.
    EXPECT_FALSE(settings->unreadable);
    SaveSettings(settings, m_exeFolder);
    EXPECT_EQ(testing::ReadAll(SettingsFile()), "LanguageFile=english.lng\r\n");
}

}  // namespace
}  // namespace velmora
