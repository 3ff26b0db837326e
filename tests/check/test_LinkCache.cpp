// The cache file: what survives a round trip, what a damaged file gives, and which verdicts a run
// finds and keeps.
#include "check/LinkCache.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "fileio/ByteSource.h"
#include "tests/core/TempDir.h"

namespace velmora {
namespace {

// Seconds since the epoch, the unit of checkedAt.
std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// The first address holds a tab, a backslash, a newline and a carriage return, which would break
// up a format of tab-separated lines unless they were escaped. The second holds a byte that is not
// valid UTF-8 and must pass unchanged.
TEST(LinkCacheFile, KeepsEveryByteOfItsTextsThroughARoundTrip) {
    LinkCacheEntries entries;
    entries["http://a.example/\ttab\\back\nline\rcr"] = {{Verdict::Redirected, 200, "http://b.example/\t", "", true},
                                                         5};
    entries["http://c.example/\xff"] = {{Verdict::Broken, 0, "", "Could not resolve host: c.example", true}, 7};
    entries["http://d.example/"] = {{Verdict::Ok, 204, "", "", true}, 9};
    const std::string text = FormatLinkCache(entries);
    const LinkCacheEntries read = ParseLinkCache(text);
    ASSERT_EQ(read.size(), entries.size());
    for (const auto& [url, entry] : entries) {
        SCOPED_TRACE(url);
        ASSERT_TRUE(read.contains(url));
        const CachedVerdict& back = read.at(url);
        EXPECT_EQ(back.checkedAt, entry.checkedAt);
        EXPECT_EQ(back.result.verdict, entry.result.verdict);
        EXPECT_EQ(back.result.code, entry.result.code);
        EXPECT_EQ(back.result.finalUrl, entry.result.finalUrl);
        EXPECT_EQ(back.result.reason, entry.result.reason);
        // The line format has no field for this flag: whatever is read from the file counts as
        // cached.
        EXPECT_TRUE(back.result.cached);
    }
    // Formatting the parsed entries must give the same bytes again, so order and escaping have to
    // depend on the entries alone.
    EXPECT_EQ(FormatLinkCache(read), text);
}

// Damage costs as little as possible: a wrong first line voids the whole file, since its format is
// then unknown, while a bad line after it costs only itself.
TEST(LinkCacheFile, LeavesOutWhatItCannotRead) {
    // A line has six fields with a tab between them: time, verdict, code, address and two more
    // that may be empty. The closing tabs therefore matter.
    const std::string good = "1\tok\t200\thttp://good.example/\t\t\n";
    struct Case {
        const char* name;
        std::string text;
        std::size_t entries;
    };
    const Case cases[] = {
        {"no first line", good, 0},
        {"another first line", "velmora link checks 2\n" + good, 0},
        {"empty", "", 0},
        {"intact", "velmora link checks 1\n" + good, 1},
        {"a line cut short", "velmora link checks 1\n" + good + "2\tok\t200\thttp://cut.example/", 1},
        {"too few fields", "velmora link checks 1\n1\tok\t200\thttp://x.example/\n" + good, 1},
        {"too many fields", "velmora link checks 1\n1\tok\t200\thttp://x.example/\t\t\t\n" + good, 1},
        {"unknown verdict", "velmora link checks 1\n1\tfine\t200\thttp://x.example/\t\t\n" + good, 1},
        {"verdict never kept", "velmora link checks 1\n1\tblocked\t403\thttp://x.example/\t\t\n" + good, 1},
        {"time not a number", "velmora link checks 1\nsoon\tok\t200\thttp://x.example/\t\t\n" + good, 1},
        {"code out of range", "velmora link checks 1\n1\tok\t1000\thttp://x.example/\t\t\n" + good, 1},
        {"unknown escape", "velmora link checks 1\n1\tok\t200\thttp://x.example/\\q\t\t\n" + good, 1},
        {"escape at the end", "velmora link checks 1\n1\tok\t200\thttp://x.example/\\\t\t\n" + good, 1},
        {"empty address", "velmora link checks 1\n1\tok\t200\t\t\t\n" + good, 1},
    };
    for (const Case& c : cases) {
        const LinkCacheEntries entries = ParseLinkCache(c.text);
        EXPECT_EQ(entries.size(), c.entries) << c.name;
        // The count alone could be met by keeping the damaged line and losing the intact one, so
        // the survivor is checked by its address.
        if (c.entries == 1) {
            EXPECT_TRUE(entries.contains("http://good.example/")) << c.name;
        }
    }
}

class LinkCacheTest : public ::testing::Test {
protected:
    testing::TempDir m_folder;
    // Neither folder of this path exists at first, so Save has to create them. The member must
    // follow m_folder, from which it is initialized.
    std::string m_path = m_folder / "sub/velmora/link-checks";
};

// Two LinkCache objects stand for two runs: the first goes out of scope before the second is made,
// so the file is all that links them.
TEST_F(LinkCacheTest, FindsWhatAnEarlierRunKeptWithinItsAge) {
    {
        LinkCache cache(m_path, std::chrono::hours(24));
        // No file exists yet, which must read as an empty cache and not as an error.
        EXPECT_FALSE(cache.Find("http://a.example/"));
        cache.Store("http://a.example/", {Verdict::Ok, 200, "", "", false});
        cache.Store("http://b.example/", {Verdict::Redirected, 200, "http://c.example/", "", false});
        cache.Store("http://d.example/", {Verdict::Broken, 404, "", "", false});
        // These four verdicts may be different at the next try, so Store must not let them reach
        // the file; the count of three at the end proves it.
        for (const Verdict verdict : {Verdict::Blocked, Verdict::Timeout, Verdict::Error, Verdict::Skipped}) {
            cache.Store("http://not-kept.example/" + std::string(VerdictName(verdict)), {verdict, 0, "", "", false});
        }
        EXPECT_EQ(cache.Save(), "");
    }
    // The folder made by Save must be open to its owner alone. Masking with perms::all drops the
    // set-id and sticky bits, which do not matter here.
    EXPECT_EQ(std::filesystem::status(std::filesystem::path(m_path).parent_path()).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    LinkCache later(m_path, std::chrono::hours(24));
    const auto redirected = later.Find("http://b.example/");
    ASSERT_TRUE(redirected);
    EXPECT_EQ(redirected->verdict, Verdict::Redirected);
    EXPECT_EQ(redirected->finalUrl, "http://c.example/");
    EXPECT_TRUE(redirected->cached);
    EXPECT_TRUE(later.Find("http://a.example/"));
    EXPECT_TRUE(later.Find("http://d.example/"));
    // Counts the entries in the file itself, as Find could also hide an entry that had been
    // written.
    EXPECT_EQ(ParseLinkCache(ReadFileText(m_path)).size(), 3u);
}

// Writes the file directly with chosen times, so no waiting is needed. With an age of 24 hours,
// the entry of one hour ago is found and that of 25 hours ago is not. One dated an hour ahead is
// refused as well, since its age cannot be told.
TEST_F(LinkCacheTest, ForgetsVerdictsOlderThanTheAgeAndFromTheFuture) {
    LinkCacheEntries entries;
    entries["http://fresh.example/"] = {{Verdict::Ok, 200, "", "", true}, Now() - 3600};
    entries["http://day-old.example/"] = {{Verdict::Ok, 200, "", "", true}, Now() - 25 * 3600};
    entries["http://future.example/"] = {{Verdict::Ok, 200, "", "", true}, Now() + 3600};
    m_folder.Write("sub/velmora/link-checks", FormatLinkCache(entries));

    const LinkCache day(m_path, std::chrono::hours(24));
    EXPECT_TRUE(day.Find("http://fresh.example/"));
    EXPECT_FALSE(day.Find("http://day-old.example/"));
    EXPECT_FALSE(day.Find("http://future.example/"));
    // The same entry, 25 hours old, is found here: the age belongs to the reader, not to the file.
    const LinkCache week(m_path, std::chrono::hours(24 * 7));
    EXPECT_TRUE(week.Find("http://day-old.example/"));
    const LinkCache none(m_path, std::chrono::seconds(0));
    EXPECT_FALSE(none.Find("http://fresh.example/"));
}

// The file appears only after the first cache was made, as if a second run had saved in between.
// Save must join its own verdicts with what is on disk at that moment, not overwrite it.
TEST_F(LinkCacheTest, KeepsWhatAnotherRunWroteMeanwhileAndDropsWhatIsAMonthOld) {
    LinkCache first(m_path, std::chrono::hours(24));
    LinkCacheEntries other;
    other["http://other.example/"] = {{Verdict::Ok, 200, "", "", true}, Now()};
    // At 40 days this entry is past the month after which Save drops entries, which keeps the file
    // from growing for ever.
    other["http://ancient.example/"] = {{Verdict::Ok, 200, "", "", true}, Now() - 40 * 24 * 3600};
    m_folder.Write("sub/velmora/link-checks", FormatLinkCache(other));
    first.Store("http://mine.example/", {Verdict::Broken, 410, "", "", false});
    EXPECT_EQ(first.Save(), "");
    const LinkCacheEntries written = ParseLinkCache(ReadFileText(m_path));
    EXPECT_TRUE(written.contains("http://other.example/"));
    EXPECT_TRUE(written.contains("http://mine.example/"));
    EXPECT_FALSE(written.contains("http://ancient.example/"));
}

TEST_F(LinkCacheTest, ADamagedOrUnwritableCacheNeverStopsTheRun) {
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end.
    m_folder.Write("sub/velmora/link-checks", std::string("\0\xff garbage\n", 11));
    LinkCache damaged(m_path, std::chrono::hours(24));
    EXPECT_FALSE(damaged.Find("http://a.example/"));
    damaged.Store("http://a.example/", {Verdict::Ok, 200, "", "", false});
    EXPECT_EQ(damaged.Save(), "");
    // The garbage is replaced as a whole, leaving only the verdict stored just now.
    EXPECT_EQ(ParseLinkCache(ReadFileText(m_path)).size(), 1u);

    // A folder where the cache file should be: reported, not thrown.
    const std::string blocked = m_folder.MakeDir("blocked/link-checks");
    LinkCache unwritable(blocked, std::chrono::hours(24));
    unwritable.Store("http://a.example/", {Verdict::Ok, 200, "", "", false});
    // Save reports failure as a text, and an empty text means success.
    EXPECT_NE(unwritable.Save(), "");
}

// The tests of a process share its environment, so both variables are saved first and put back at
// the end.
TEST(DefaultLinkCachePath, FollowsXdgCacheHomeThenHome) {
    const std::string savedXdg = getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "";
    const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CACHE_HOME", "/var/cache/me", 1);
    EXPECT_EQ(DefaultLinkCachePath(), "/var/cache/me/velmora/link-checks");
    // A relative XDG_CACHE_HOME is ignored, as the XDG base directory specification demands, and
    // HOME decides.
    setenv("XDG_CACHE_HOME", "relative", 1);
    EXPECT_EQ(DefaultLinkCachePath(), "/home/someone/.cache/velmora/link-checks");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(DefaultLinkCachePath(), "/home/someone/.cache/velmora/link-checks");
    unsetenv("HOME");
    // With neither variable there is no place for a cache, which the empty path tells.
    EXPECT_EQ(DefaultLinkCachePath(), "");
    setenv("HOME", savedHome.c_str(), 1);
    // An unset variable was saved as empty text and simply stays unset.
    if (!savedXdg.empty()) {
        setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
    }
}

}  // namespace
}  // namespace velmora
