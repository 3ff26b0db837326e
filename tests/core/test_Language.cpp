#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "UnreadableFile.h"
#include "fileio/AppError.h"
#include "i18n/Language.h"
#include "i18n/NameValueList.h"
#include "i18n/UnitMsgs.h"

namespace velmora {
namespace {

using namespace std::string_literals;

// Stands in for the main window: keeps every write, in order.
class RecordingTargets final : public LanguageTargets {
public:
    void SetControlText(ControlTarget target, const std::string& text) override { writes.emplace_back(target, text); }
    void SetLanguageLocale(const std::string& localeName) override { locales.push_back(localeName); }

    // The last text written to target, or nullptr when none was.
    const std::string* Text(ControlTarget target) const {
        for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
            if (it->first == target) {
                return &it->second;
            }
        }
        return nullptr;
    }

    struct Expected {
        ControlTarget target;
        const char* text;
    };
    // Each target's last write against the expected text.
    void ExpectTexts(std::initializer_list<Expected> expected) const {
        for (const Expected& e : expected) {
            const std::string* text = Text(e.target);
            ASSERT_NE(text, nullptr) << ControlTargetName(e.target);
            EXPECT_EQ(*text, e.text) << ControlTargetName(e.target);
        }
    }

    std::vector<std::pair<ControlTarget, std::string>> writes;

    std::vector<std::string> locales;
};

// The message entries and caption entries that a language file writes, by table row.
std::vector<std::string_view> WrittenEntryNames() {
    std::vector<std::string_view> names;
    for (const LanguageKeyRow& row : LanguageKeyTable()) {
        if (!row.isControl) {
            names.push_back(row.messageEntry);
        }
    }
    return names;
}

// Every entry of the process's table, in the order of MessageEntryNames().
std::vector<std::string> EntryTexts() {
    std::vector<std::string> texts;
    for (const std::string_view name : MessageEntryNames()) {
        texts.push_back(*FindMessageEntry(name));
    }
    return texts;
}

std::string LanguageFolder() {
    return std::string(VELMORA_SOURCE_DIR) + "/lang";
}

class ApplyLanguageTest : public ::testing::Test {
protected:
    void TearDown() override { Messages() = m_saved; }

    std::string Write(std::string_view bytes) { return m_dir.Write("test.lng", bytes); }

    testing::TempDir m_dir;
    RecordingTargets m_controls;

private:
    MessageTable m_saved = Messages();
};

TEST(LanguageKeyTable, CoversEveryTargetOnceWithTheKnownKeys) {
    const auto& table = LanguageKeyTable();
    std::set<std::string_view> keys;
    std::set<ControlTarget> controls;
    std::set<std::string_view> entries;
    for (size_t i = 0; i < table.size(); ++i) {
        const LanguageKeyRow& row = table[i];
        keys.insert(row.key);
        // The main window's captions come first, the table entries after them.
        EXPECT_EQ(row.isControl, i < ControlTargetCount) << row.key;
        if (row.isControl) {
            EXPECT_TRUE(controls.insert(row.control).second) << row.key;
        } else {
            EXPECT_NE(FindMessageEntry(row.messageEntry), nullptr) << row.messageEntry;
            EXPECT_TRUE(entries.insert(row.messageEntry).second) << row.messageEntry;
        }
    }
    EXPECT_EQ(keys.size(), 46u);
    EXPECT_EQ(controls.size(), static_cast<size_t>(ControlTargetCount));
    EXPECT_EQ(entries.size(), 26u);
    EXPECT_EQ(entries.count("msgConfirmEntryDeletion"), 0u);
    EXPECT_EQ(entries.count("titleConfirmEntryDeletion"), 0u);

    std::set<std::string_view> names;
    for (int i = 0; i < ControlTargetCount; ++i) {
        names.insert(ControlTargetName(static_cast<ControlTarget>(i)));
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(ControlTargetCount));
    EXPECT_EQ(names.count(""), 0u);
    EXPECT_EQ(ControlTargetName(ControlTarget::Invertselection1), "Invertselection1");
    EXPECT_EQ(ControlTargetName(ControlTarget::ColumnStatus), "ColumnStatus");
}

TEST_F(ApplyLanguageTest, EmptyFileEmptiesEveryTargetInTableOrder) {
    ApplyLanguage(Write(""), &m_controls);

    std::vector<std::pair<ControlTarget, std::string>> expected;
    for (const LanguageKeyRow& row : LanguageKeyTable()) {
        if (row.isControl) {
            expected.emplace_back(row.control, "");
        }
    }
    EXPECT_EQ(m_controls.writes, expected);
    for (const std::string_view name : WrittenEntryNames()) {
        EXPECT_EQ(*FindMessageEntry(name), "") << name;
    }
    EXPECT_EQ(Messages().msgConfirmEntryDeletion, "Are you sure you want to delete the selected results?");
    EXPECT_EQ(Messages().titleConfirmEntryDeletion, "Confirm delete");
}

TEST_F(ApplyLanguageTest, KeysMatchIgnoringCaseButNotBlanks) {
    const struct {
        std::string file;
        const char* newSearch;  // menu entry, tool bar button and dialog title alike
    } cases[] = {
        {"newsearch=Neue Suche\r\n", "Neue Suche"},
        {"NEWSEARCH=x", "x"},
        {"NewSearch =Neue Suche\r\n", ""},
        {" NewSearch=Neue Suche\r\n", ""},
        {"NewSearch= Neue Suche \r\n", " Neue Suche "},
        {"NewSearch=a\\nb\t\"c\"\r\n", "a\\nb\t\"c\""},
        {"NewSearch=first\r\nNewSearch=second\r\n", "first"},
        {"NewSearch=\r\nNewSearch=second\r\n", ""},
        {"[NewSearch]\r\nNewSearch\r\n", ""},
        {"NewSearch=&Neu=Suche", "&Neu=Suche"},
        {"NewSearch=cut\0Find=after"s, "cut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.file));
        m_controls.writes.clear();
        ApplyLanguage(Write(c.file), &m_controls);
        ASSERT_NE(m_controls.Text(ControlTarget::NewSearch1), nullptr);
        EXPECT_EQ(*m_controls.Text(ControlTarget::NewSearch1), c.newSearch);
        EXPECT_EQ(*m_controls.Text(ControlTarget::btnNewSearch), c.newSearch);
        EXPECT_EQ(Messages().captionNewSearch, c.newSearch);
        EXPECT_EQ(*m_controls.Text(ControlTarget::btnFind), "");
    }
}

TEST_F(ApplyLanguageTest, KeysWithSeveralTargetsGiveTheFirstLineToEach) {
    ApplyLanguage(Write("Find=Suchen\r\nFind=Finden\r\nDelete=&Entfernen\r\nfiles=Dateien\r\nCopy=K\r\n"
                        "SaveResults=S\r\nbtnStartStop=Los\r\nStart=Start!\r\nmsgDone=Fertig.\r\n"),
                  &m_controls);
    m_controls.ExpectTexts({
        {ControlTarget::Find1, "Suchen"},
        {ControlTarget::btnFind, "Suchen"},
        {ControlTarget::Delete1, "&Entfernen"},
        {ControlTarget::btnDelete, "&Entfernen"},
        {ControlTarget::Copy1, "K"},
        {ControlTarget::btnCopy, "K"},
        {ControlTarget::SaveResults1, "S"},
        {ControlTarget::btnSaveResults, "S"},
        {ControlTarget::btnStartStop, "Los"},
        {ControlTarget::File1, ""},
    });
    EXPECT_EQ(m_controls.writes.size(), static_cast<size_t>(ControlTargetCount));
    EXPECT_EQ(Messages().captionDelete, "&Entfernen");
    EXPECT_EQ(Messages().captionFiles, "Dateien");
    EXPECT_EQ(Messages().captionFilesItem, "Dateien");
    EXPECT_EQ(Messages().Start, "Start!");
    EXPECT_EQ(Messages().Stop, "");
    EXPECT_EQ(Messages().msgDone, "Fertig.");
}

TEST_F(ApplyLanguageTest, SecondFileEmptiesWhatTheFirstSetAndItLacks) {
    ApplyLanguage(m_dir.Write("first.lng", "msgDone=Fertig.\r\nFile=&Datei\r\nOK=Gut\r\n"), &m_controls);
    ASSERT_EQ(Messages().msgDone, "Fertig.");
    ApplyLanguage(m_dir.Write("second.lng", "msgWaiting=Attente\r\n"), &m_controls);
    EXPECT_EQ(Messages().msgDone, "");
    EXPECT_EQ(Messages().captionOK, "");
    EXPECT_EQ(Messages().msgWaiting, "Attente");
    EXPECT_EQ(*m_controls.Text(ControlTarget::File1), "");
    EXPECT_EQ(m_controls.writes.size(), 2u * ControlTargetCount);
}

// The "Locale" line names the locale of the toolkit's own texts; it is no key of the table, and a
// file without it gives empty text (the system's locale). It comes after the 54 targets, once a load.
TEST_F(ApplyLanguageTest, LocaleLineGoesToTheWindowAfterTheTargets) {
    const struct {
        const char* file;
        const char* locale;
    } cases[] = {
        {"File=&Datei\r\nLocale=de\r\n", "de"},
        {"locale=pt_BR\r\nLocale=fr\r\n", "pt_BR"},
        {"File=&File\r\n", ""},
        {"Locale =de\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        m_controls.writes.clear();
        m_controls.locales.clear();
        ApplyLanguage(Write(c.file), &m_controls);
        EXPECT_EQ(m_controls.locales, std::vector<std::string>{c.locale});
        EXPECT_EQ(m_controls.writes.size(), static_cast<size_t>(ControlTargetCount));
    }
    // A file that is not there changes nothing, the locale included.
    m_controls.locales.clear();
    ApplyLanguage(m_dir.Path() + "/missing.lng", &m_controls);
    EXPECT_TRUE(m_controls.locales.empty());
}

// A file of a hundred million empty lines with the keys at its end: loading it takes one pass and
// about its size in memory (a list of line objects, searched once per key, took minutes and
// gigabytes). Lines before and between count as they would in a small file.
TEST_F(ApplyLanguageTest, HugeFileLoadsInOnePass) {
    std::string bytes(100'000'000, '\n');
    bytes += "msgDone=found\r\nfile=&Datei\r\nmsgDone=second\r\nFind=Suchen";
    ApplyLanguage(Write(bytes), &m_controls);
    EXPECT_EQ(Messages().msgDone, "found");
    EXPECT_EQ(Messages().msgWaiting, "");
    EXPECT_EQ(*m_controls.Text(ControlTarget::File1), "&Datei");
    EXPECT_EQ(*m_controls.Text(ControlTarget::btnFind), "Suchen");
    EXPECT_EQ(m_controls.writes.size(), size_t{ControlTargetCount});
}

TEST_F(ApplyLanguageTest, WithoutAWindowOnlyTheTableIsWritten) {
    ApplyLanguage(Write("msgDone=Klaar.\r\nFile=Bestand\r\n"), nullptr);
    EXPECT_EQ(Messages().msgDone, "Klaar.");
    EXPECT_EQ(Messages().msgWaiting, "");
}

TEST_F(ApplyLanguageTest, WhatIsNoRegularFileChangesNothing) {
    m_dir.MakeDir("folder.lng");
    const std::string fifo = m_dir / "fifo.lng";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string dangling = m_dir / "dangling.lng";
    ASSERT_EQ(symlink((m_dir / "gone.lng").c_str(), dangling.c_str()), 0);
    Messages().msgDone = "set before";
    const std::vector<std::string> before = EntryTexts();
    for (const std::string& path : {m_dir / "missing.lng", m_dir / "folder.lng", fifo, dangling, ""s}) {
        ApplyLanguage(path, &m_controls);
        EXPECT_TRUE(m_controls.writes.empty()) << path;
        EXPECT_EQ(EntryTexts(), before) << path;
    }
}

TEST_F(ApplyLanguageTest, UnreadableFileRaisesBeforeAnyTargetIsWritten) {
    const std::string target = testing::UnreadableRegularFile();
    if (target.empty()) {
        GTEST_SKIP() << "no regular file here that cannot be opened for reading";
    }
    const std::string path = m_dir / "locked.lng";
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    const std::vector<std::string> before = EntryTexts();
    try {
        ApplyLanguage(path, &m_controls);
        ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + path + "\". " + std::strerror(EACCES));
    }
    EXPECT_TRUE(m_controls.writes.empty());
    EXPECT_EQ(EntryTexts(), before);
}

TEST_F(ApplyLanguageTest, RelativePathResolvesAgainstTheCurrentFolder) {
    const std::string sub = m_dir.MakeDir("sub");
    m_dir.Write("sub/here.lng", "msgDone=found\r\n");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(sub);
    ApplyLanguage("here.lng", &m_controls);
    std::filesystem::current_path(previous);
    EXPECT_EQ(Messages().msgDone, "found");
}

// The shipped files: each line one known key with a value, every key once, CR LF throughout, so
// that no target of the table is ever emptied by the program's own files. Besides the keys, a file
// may name its locale.
TEST(ShippedLanguageFiles, GiveEveryKeyOneValue) {
    std::set<std::string_view> tableKeys;
    for (const LanguageKeyRow& row : LanguageKeyTable()) {
        tableKeys.insert(row.key);
    }
    for (const char* name : {"english.lng", "deutsch.lng"}) {
        SCOPED_TRACE(name);
        const std::string bytes = testing::ReadAll(LanguageFolder() + "/" + name);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.find('\0'), std::string::npos);
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        const NameValueList list = NameValueList::FromBytes(bytes);
        EXPECT_EQ(list.ToBytes(), bytes) << "every line ends in CR LF";
        std::set<std::string> fileKeys;
        for (const std::string& line : list.Lines()) {
            const size_t equals = line.find('=');
            ASSERT_NE(equals, std::string::npos) << line;
            EXPECT_TRUE(fileKeys.insert(line.substr(0, equals)).second) << "twice: " << line;
            EXPECT_TRUE(tableKeys.count(line.substr(0, equals)) || line.substr(0, equals) == "Locale")
                << "unknown key: " << line;
            EXPECT_GT(line.size(), equals + 1) << "empty value: " << line;
        }
        EXPECT_EQ(fileKeys.size(), tableKeys.size() + fileKeys.count("Locale"));
        // The error summary fills in the path at its one "%s".
        const std::string notFileFolder = list.Value("msgIsNotFileFolder");
        EXPECT_NE(notFileFolder.find("%s"), std::string::npos);
        EXPECT_EQ(notFileFolder.find('%', notFileFolder.find("%s") + 2), std::string::npos);
    }
}

TEST_F(ApplyLanguageTest, EnglishFileKeepsTheDesignedTexts) {
    Messages() = MessageTable{};
    // One value serves every target of a key: Files gives the popup entry the group box's text, and
    // Delete gives the dialog's button the menu entry's access key.
    Messages().captionFilesItem = " Files ";
    Messages().captionDelete = "&Delete";
    const std::vector<std::string> designed = EntryTexts();
    ApplyLanguage(LanguageFolder() + "/english.lng", &m_controls);
    EXPECT_EQ(EntryTexts(), designed);
    m_controls.ExpectTexts({
        {ControlTarget::File1, "&File"},
        {ControlTarget::PrintSetup1, "P&rint Setup..."},
        {ControlTarget::Invertselection1, "&Invert selection"},
        {ControlTarget::btnStartStop, "Start"},
        {ControlTarget::btnLanguage, "Language"},
        {ControlTarget::ColumnFilename, "File name/path"},
        {ControlTarget::ColumnStatus, "Status"},
    });
}

}  // namespace
}  // namespace velmora
