#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "fileio/AppError.h"
#include "i18n/NameValueList.h"

namespace velmora {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

TEST(NameValueList, SplitsLinesAtEveryKindOfLineEnd) {
    const struct {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a=1", {"a=1"}},
        {"a=1\r\n", {"a=1"}},
        {"a=1\r\nb=2\r\n", {"a=1", "b=2"}},
        {"a=1\rb=2\nc=3\r\nd=4", {"a=1", "b=2", "c=3", "d=4"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\r\r\nb", {"a", "", "b"}},  // CR alone, then CR LF
        {"a\n\rb", {"a", "", "b"}},    // LF then CR are two line ends, not one
        {"a=1\r\n\r\n", {"a=1", ""}},  // only the final line end adds no line
        {"a=1\0b=2\r\n"s, {"a=1"}},    // a zero byte ends the text
        {"\0a=1"s, {}},
        {"x=\xC3\xBC\xFF\r\n", {"x=\xC3\xBC\xFF"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameValueList::FromBytes(c.bytes).Lines(), c.lines) << ::testing::PrintToString(c.bytes);
    }
}

TEST(NameValueList, LooksUpTheFirstLineWhoseNameMatchesIgnoringCase) {
    const NameValueList list = NameValueList::FromBytes(
        "[Section]\r\n"
        "plain\r\n"
        "Key=first\r\n"
        "KEY=second\r\n"
        " Blank=before\r\n"
        "After =blank\r\n"
        "Eq=a=b=c\r\n"
        "Empty=\r\n"
        "Empty=later\r\n"
        "Raw= keep \\n \"quoted\" \r\n"
        "=nameless\r\n");
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"Key", "first"},
        {"key", "first"},
        {"kEy", "first"},
        {"Blank", ""},
        {" Blank", "before"},
        {"After", ""},
        {"After ", "blank"},
        {"Eq", "a=b=c"},
        {"Eq=a", ""},
        {"Empty", ""},
        {"Raw", " keep \\n \"quoted\" "},
        {"", "nameless"},
        {"plain", ""},
        {"[Section]", ""},
        {"Missing", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list.Value(c.name), c.value) << c.name;
    }
}

TEST(NameValueList, SetValueReplacesAppendsOrDeletesTheFirstMatch) {
    const std::string start = "a=1\r\nkey=old\r\nno line\r\nKEY=second\r\n";
    const struct {
        const char* name;
        const char* value;
        Lines lines;
    } cases[] = {
        // The replacing line carries the name as passed, not as the file spelled it.
        {"Key", "new", {"a=1", "Key=new", "no line", "KEY=second"}},
        {"b", "2", {"a=1", "key=old", "no line", "KEY=second", "b=2"}},
        {"KEY", "", {"a=1", "no line", "KEY=second"}},
        {"missing", "", {"a=1", "key=old", "no line", "KEY=second"}},
        {"no line", "x", {"a=1", "key=old", "no line", "KEY=second", "no line=x"}},
        {"a", " spaced = value ", {"a= spaced = value ", "key=old", "no line", "KEY=second"}},
    };
    for (const auto& c : cases) {
        NameValueList list = NameValueList::FromBytes(start);
        list.SetValue(c.name, c.value);
        EXPECT_EQ(list.Lines(), c.lines) << c.name << "=" << c.value;
    }
}

// The lines are slices of the file's bytes; editing them must not change where other lines end.
TEST(NameValueList, EditsKeepTheOtherLinesApart) {
    // A line between a lone CR and an empty LF line: removing it must not join CR and LF.
    NameValueList list = NameValueList::FromBytes("x\r=gone\r\n\nlast");
    list.SetValue("", "");
    EXPECT_EQ(list.Lines(), (Lines{"x", "", "last"}));
    // A value holding a line break stays one line until it is saved, as a path chosen may hold one.
    list.SetValue("LanguageFile", "/a\nb.lng");
    list.SetValue("other", "1");
    EXPECT_EQ(list.Value("languagefile"), "/a\nb.lng");
    EXPECT_EQ(list.Lines(), (Lines{"x", "", "last", "LanguageFile=/a\nb.lng", "other=1"}));
    EXPECT_EQ(list.ToBytes(), "x\r\n\r\nlast\r\nLanguageFile=/a\nb.lng\r\nother=1\r\n");
}

TEST(NameValueList, DeletingTwiceRemovesBothLinesOfAName) {
    NameValueList list = NameValueList::FromBytes("k=1\r\nk=2\r\nk=3");
    list.SetValue("k", "");
    EXPECT_EQ(list.Value("k"), "2");
    list.SetValue("K", "");
    EXPECT_EQ(list.Lines(), Lines{"k=3"});
}

TEST(NameValueList, SavesEveryLineWithCrLf) {
    EXPECT_EQ(NameValueList::FromBytes("").ToBytes(), "");
    EXPECT_EQ(NameValueList::FromBytes("a=1\rb\n\r\nlast").ToBytes(), "a=1\r\nb\r\n\r\nlast\r\n");
    NameValueList list;
    list.SetValue("LanguageFile", "english.lng");
    EXPECT_EQ(list.ToBytes(), "LanguageFile=english.lng\r\n");
}

TEST(NameValueList, LoadsAFileWhole) {
    const testing::TempDir dir;
    const std::string path = dir.Write("x.lng", "one=1\rtwo=2\ntail=\xE4\0ignored"s);
    const NameValueList list = NameValueList::LoadFromFile(path);
    EXPECT_EQ(list.Lines(), (Lines{"one=1", "two=2", "tail=\xE4"}));
}

TEST(NameValueList, LoadingWhatIsNoFileRaisesNamingThePath) {
    const testing::TempDir dir;
    dir.MakeDir("folder");
    for (const std::string name : {"missing.lng", "folder"}) {
        const std::string path = dir / name;
        try {
            NameValueList::LoadFromFile(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const AppError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Cannot open file \"" + path + "\". ", 0), 0u) << error.what();
        }
    }
}

}  // namespace
}  // namespace velmora
