// A check with its cache: a second run within the cache's age sends nothing for the links judged.
#include "check/LinkCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LinkServer.h"
#include "tests/core/TempDir.h"

namespace velmora {
namespace {

class LinkCheckTest : public ::testing::Test {
protected:
    // Makes a new LinkCheck for each call, so only the cache file in m_folder carries verdicts
    // from one call to the next. The results are keyed by position in urls.
    std::map<std::size_t, LinkResult> Check(const std::vector<std::string>& urls, std::chrono::seconds cacheAge) {
        LinkCheckSettings settings;
        // The test server is on the loopback address, which would otherwise be skipped as private.
        settings.options.checkPrivate = true;
        settings.cacheAge = cacheAge;
        settings.cachePath = m_folder / "cache/velmora/link-checks";
        LinkCheck check(settings);
        std::map<std::size_t, LinkResult> results;
        EXPECT_EQ(check.Run(urls, [&results](std::size_t index, const LinkResult& result) { results[index] = result; }),
                  "");
        return results;
    }

    testing::LinkServer m_server;
    testing::TempDir m_folder;
};

// The first three links get verdicts that the cache keeps; the fourth is blocked, which it does
// not keep.
TEST_F(LinkCheckTest, ASecondRunAsksOnlyWhatTheCacheDoesNotKeep) {
    const std::vector<std::string> urls = {m_server.Url("/ok"), m_server.Url("/redirect"), m_server.Url("/missing"),
                                           m_server.Url("/forbidden")};
    const auto first = Check(urls, std::chrono::hours(24));
    ASSERT_EQ(first.size(), urls.size());
    EXPECT_EQ(first.at(3).verdict, Verdict::Blocked);
    // Empties the log, so the statistics below cover the second run alone.
    m_server.Reset();

    const auto second = Check(urls, std::chrono::hours(24));
    ASSERT_EQ(second.size(), urls.size());
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(urls[index]);
        EXPECT_TRUE(second.at(index).cached);
        EXPECT_EQ(second.at(index).verdict, first.at(index).verdict);
        EXPECT_EQ(second.at(index).code, first.at(index).code);
        EXPECT_EQ(second.at(index).finalUrl, first.at(index).finalUrl);
    }
    EXPECT_FALSE(second.at(3).cached) << "a blocked link is asked again";
    const testing::ServerStats stats = m_server.Stats();
    for (const std::string& line : stats.log) {
        // Log lines read "METHOD PATH SECONDS", so the spaces on both sides make this match the
        // whole path.
        EXPECT_TRUE(line.find(" /forbidden ") != std::string::npos) << line;
    }
    // Without this, an empty log would pass the loop unchecked.
    EXPECT_GT(stats.requests, 0);
}

// The first half fills the cache and shows that an age of zero still asks the server. The second
// half starts with an empty folder and shows that no file is made.
TEST_F(LinkCheckTest, AnAgeOfNothingNeitherReadsNorWritesTheCache) {
    const std::vector<std::string> urls = {m_server.Url("/ok")};
    Check(urls, std::chrono::hours(24));
    m_server.Reset();
    const auto again = Check(urls, std::chrono::seconds(0));
    EXPECT_FALSE(again.at(0).cached);
    EXPECT_EQ(m_server.Stats().requests, 1);

    const testing::TempDir other;
    LinkCheckSettings settings;
    settings.options.checkPrivate = true;
    settings.cacheAge = std::chrono::seconds(0);
    settings.cachePath = other / "link-checks";
    LinkCheck check(settings);
    check.Run(urls, [](std::size_t, const LinkResult&) {});
    EXPECT_FALSE(std::filesystem::exists(settings.cachePath));
}

}  // namespace
}  // namespace velmora
