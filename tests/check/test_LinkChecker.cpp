// The link checker against a web server of the test's own on 127.0.0.1: each verdict, the limits on
// requests in flight, the wait a server asks for, and that private addresses are left alone.
#include "check/LinkChecker.h"

#include <gtest/gtest.h>
#include <netinet/in.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "LinkServer.h"
#include "tests/core/TempDir.h"

namespace velmora {
namespace {

using testing::LinkServer;
using testing::RefusingPort;

// The loopback server plays a public host here, so these checks pass checkPrivate.
CheckOptions LoopbackOptions() {
    CheckOptions options;
    options.checkPrivate = true;
    // Shorter than the three seconds that "/slow" takes to answer, so that link times out, yet
    // ample for the other answers.
    options.timeout = std::chrono::milliseconds(1000);
    // Keeps the repeated requests after a 503 from slowing the tests.
    options.firstBackoff = std::chrono::milliseconds(50);
    return options;
}

// Returns when the run has ended. A link that got no verdict is simply missing from the map, so
// callers compare its size with that of urls before they rely on it.
std::map<std::size_t, LinkResult> CheckAll(const std::vector<std::string>& urls, CheckOptions options) {
    std::map<std::size_t, LinkResult> results;
    LinkChecker checker(std::move(options));
    checker.Run(urls, [&results](std::size_t index, const LinkResult& result) {
        EXPECT_FALSE(results.contains(index)) << "a second verdict for link " << index;
        results[index] = result;
    });
    return results;
}

// The requests of the server's log whose path is path, with their arrival times.
std::vector<double> ArrivalTimes(const testing::ServerStats& stats, const std::string& method,
                                 const std::string& path) {
    std::vector<double> times;
    for (const std::string& line : stats.log) {
        // The closing space keeps "/page/1" from matching "/page/10". For "HEAD /limited 12.5" the
        // prefix is 14 characters long and the rest parses as 12.5.
        const std::string prefix = method + " " + path + " ";
        if (line.starts_with(prefix)) {
            times.push_back(std::stod(line.substr(prefix.size())));
        }
    }
    return times;
}

// All links go through one run, so the different outcomes must not disturb each other. The
// server's log then shows how many requests each verdict took.
TEST(LinkChecker, GivesEachVerdictItsWord) {
    const LinkServer server;
    const testing::TempDir folder;
    const std::string present = folder.Write("present.txt", "x");
    struct Case {
        std::string url;
        Verdict verdict;
        int code;
        std::string finalUrl;
    };
    // Ten redirects are followed and no more: "/chain/10" just arrives at "/chain/0", while
    // "/chain/11" has used up its ten at "/chain/1", whose answer is another 302. That gives an
    // error with this code and address. A code of 0 stands for no HTTP answer, as with files,
    // timeouts and skipped links.
    const std::vector<Case> cases = {
        {server.Url("/ok"), Verdict::Ok, 200, ""},
        {server.Url("/redirect"), Verdict::Redirected, 200, server.Url("/ok")},
        {server.Url("/chain/10"), Verdict::Redirected, 200, server.Url("/chain/0")},
        {server.Url("/chain/11"), Verdict::Error, 302, server.Url("/chain/1")},
        {server.Url("/missing"), Verdict::Broken, 404, ""},
        {server.Url("/gone"), Verdict::Broken, 410, ""},
        {server.Url("/error"), Verdict::Broken, 500, ""},
        {server.Url("/busy"), Verdict::Broken, 503, ""},
        {server.Url("/forbidden"), Verdict::Blocked, 403, ""},
        {server.Url("/patience"), Verdict::Blocked, 429, ""},
        {server.Url("/limited"), Verdict::Ok, 200, ""},
        {server.Url("/nohead"), Verdict::Ok, 200, ""},
        {server.Url("/slow"), Verdict::Timeout, 0, ""},
        {"http://127.0.0.1:" + std::to_string(RefusingPort()) + "/", Verdict::Error, 0, ""},
        {"mailto:someone@example.com", Verdict::Skipped, 0, ""},
        {"http://[::1/", Verdict::Error, 0, ""},
        {"file://" + present, Verdict::Ok, 0, ""},
        {"file://" + folder / "absent.txt", Verdict::Broken, 0, ""},
        {"file://elsewhere.example/etc/hosts", Verdict::Skipped, 0, ""},
    };
    std::vector<std::string> urls;
    for (const Case& c : cases) {
        urls.push_back(c.url);
    }
    const auto results = CheckAll(urls, LoopbackOptions());
    ASSERT_EQ(results.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const LinkResult& result = results.at(index);
        // Adds the reason to a failure message, as it often explains an unexpected verdict.
        SCOPED_TRACE(cases[index].url + " -> " + result.reason);
        // Compares the words instead of the enum values, so a failure prints something readable.
        EXPECT_EQ(VerdictName(result.verdict), VerdictName(cases[index].verdict));
        EXPECT_EQ(result.code, cases[index].code);
        EXPECT_EQ(result.finalUrl, cases[index].finalUrl);
        EXPECT_FALSE(result.cached);
        // Without a status code the reason is all that tells a user what went wrong. With one, as
        // for the redirect chain that is too long, this test does not insist on a reason.
        const bool needsReason = result.verdict != Verdict::Ok && result.verdict != Verdict::Redirected &&
                                 result.verdict != Verdict::Blocked && result.code == 0;
        if (needsReason) {
            EXPECT_FALSE(result.reason.empty());
        }
    }
    const testing::ServerStats stats = server.Stats();
    // A refused HEAD is asked once more with GET; 503 is asked three times in all.
    EXPECT_EQ(ArrivalTimes(stats, "HEAD", "/nohead").size(), 1u);
    EXPECT_EQ(ArrivalTimes(stats, "GET", "/nohead").size(), 1u);
    EXPECT_EQ(ArrivalTimes(stats, "HEAD", "/busy").size(), 3u);
    EXPECT_EQ(ArrivalTimes(stats, "HEAD", "/patience").size(), 1u) << "a wait of an hour is not waited for";
    EXPECT_EQ(ArrivalTimes(stats, "HEAD", "/missing").size(), 1u) << "a 404 to HEAD is believed";
}

// "/limited" turns the first request away and accepts a later one, so the final verdict is ok and
// the log must hold exactly two arrivals.
TEST(LinkChecker, WaitsWhatRetryAfterAsksBeforeAskingAgain) {
    const LinkServer server;
    const auto results = CheckAll({server.Url("/limited")}, LoopbackOptions());
    EXPECT_EQ(results.at(0).verdict, Verdict::Ok);
    const std::vector<double> times = ArrivalTimes(server.Stats(), "HEAD", "/limited");
    ASSERT_EQ(times.size(), 2u);
    // Leaves a little room for timing below the full second. The first backoff of 50 ms could not
    // reach this, so the wait must come from the server's header.
    EXPECT_GE(times[1] - times[0], 0.95) << "the server asked for one second";
}

TEST(LinkChecker, KeepsToTheLimitsOnRequestsInFlight) {
    struct Case {
        int perHost;
        int maxRequests;
        int expectedMost;
    };
    // All eight links share one host, so the smaller of the two limits decides: 10 per host and 3
    // in all gives 3.
    for (const Case c : {Case{2, 32, 2}, Case{1, 32, 1}, Case{10, 3, 3}}) {
        SCOPED_TRACE("per host " + std::to_string(c.perHost) + ", in all " + std::to_string(c.maxRequests));
        // A new server for each case, so that the highest count of requests in flight starts from
        // zero.
        const LinkServer server;
        std::vector<std::string> urls;
        for (int index = 0; index < 8; ++index) {
            urls.push_back(server.Url("/hold/" + std::to_string(index)));
        }
        CheckOptions options = LoopbackOptions();
        options.perHost = c.perHost;
        options.maxRequests = c.maxRequests;
        const auto results = CheckAll(urls, options);
        for (const auto& [index, result] : results) {
            EXPECT_EQ(result.verdict, Verdict::Ok) << result.reason;
        }
        const testing::ServerStats stats = server.Stats();
        EXPECT_EQ(stats.requests, 8);
        // Equality, not just an upper bound: the checker must also make full use of its limits.
        EXPECT_EQ(stats.maxInFlight, c.expectedMost);
    }
}

// A run lasts as long as its busiest host, which can go only as fast as the per-host limit lets it:
// the single free slot must go to the host with the most links left, even where the other host's
// name sorts first.
TEST(LinkChecker, GivesFreeSlotsToTheHostWithTheMostLinksLeft) {
    const LinkServer first;
    const LinkServer second;
    // The hosts differ only in their port, and names sort as text: "10000" comes before "9999".
    // Comparing numbers would pick the wrong one in such a case.
    const bool firstSortsFirst = std::to_string(first.Port()) < std::to_string(second.Port());
    const LinkServer& fewLinks = firstSortsFirst ? first : second;
    const LinkServer& manyLinks = firstSortsFirst ? second : first;
    // The host with one link comes first both in this list and by name, so neither order could
    // explain why the other host is served first.
    std::vector<std::string> urls = {fewLinks.Url("/page/0")};
    for (int index = 0; index < 3; ++index) {
        urls.push_back(manyLinks.Url("/page/" + std::to_string(index)));
    }
    CheckOptions options = LoopbackOptions();
    options.perHost = 1;
    // With a single slot the requests go out one after another, which makes the order of arrival
    // show the order of choice.
    options.maxRequests = 1;
    CheckAll(urls, options);
    const std::vector<double> few = ArrivalTimes(fewLinks.Stats(), "HEAD", "/page/0");
    const std::vector<double> many = ArrivalTimes(manyLinks.Stats(), "HEAD", "/page/0");
    ASSERT_EQ(few.size(), 1u);
    ASSERT_EQ(many.size(), 1u);
    // These times come from two server processes, so link_server.py must log a clock that both
    // share.
    EXPECT_LT(many[0], few[0]);
}

TEST(LinkChecker, SendsNothingToPrivateAddressesUnlessAsked) {
    const LinkServer server;
    const std::string port = std::to_string(server.Port());
    const std::vector<std::string> urls = {server.Url("/ok"), "http://localhost:" + port + "/ok",
                                           "http://[::1]:" + port + "/ok", "http://127.0.0.2:" + port + "/ok"};
    CheckOptions options = LoopbackOptions();
    options.checkPrivate = false;
    const auto results = CheckAll(urls, options);
    ASSERT_EQ(results.size(), urls.size());
    for (const auto& [index, result] : results) {
        EXPECT_EQ(result.verdict, Verdict::Skipped) << urls[index];
        EXPECT_EQ(result.reason, "private address");
    }
    // The verdicts alone could hide a request that was sent and then ignored, so the server is
    // asked too.
    EXPECT_EQ(server.Stats().requests, 0);
}

// A name that resolves to a private address is refused at the connection, and so is a redirect
// from a public host to a private one: the loopback server with the other port plays the public host.
TEST(LinkChecker, RefusesPrivateAddressesAtEveryHop) {
    const LinkServer publicServer;
    const LinkServer privateServer;
    CheckOptions options = LoopbackOptions();
    options.checkPrivate = false;
    const int privatePort = privateServer.Port();
    // Replaces the policy for this test: only IPv4 addresses with a port other than privatePort
    // are public. If localhost resolves to ::1, the address family alone makes it private. The
    // port is stored in network byte order, hence ntohs.
    options.isPrivate = [privatePort](const sockaddr* address) {
        return address->sa_family != AF_INET ||
               ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port) == privatePort;
    };
    const std::string privateOk = privateServer.Url("/ok");
    const std::vector<std::string> urls = {
        publicServer.Url("/ok"),
        publicServer.Url("/elsewhere?to=" + privateOk),
        publicServer.Url("/elsewhere?to=http://localhost:" + std::to_string(privatePort) + "/ok"),
        privateOk,
    };
    const auto results = CheckAll(urls, options);
    EXPECT_EQ(results.at(0).verdict, Verdict::Ok);
    for (std::size_t index = 1; index < urls.size(); ++index) {
        SCOPED_TRACE(urls[index]);
        EXPECT_EQ(results.at(index).verdict, Verdict::Skipped);
        EXPECT_EQ(results.at(index).reason, "private address");
    }
    // The result names the address that was refused, not just the public one that led there.
    EXPECT_EQ(results.at(1).finalUrl, privateOk);
    // "/ok" and the two redirects reach the public server; the fourth link is refused before
    // anything is sent.
    EXPECT_EQ(publicServer.Stats().requests, 3);
    EXPECT_EQ(privateServer.Stats().requests, 0);
}

// Run blocks the test's thread, so Stop has to come from a second one. Links under way at that
// moment must get no verdict at all, not even an error.
TEST(LinkChecker, StopEndsTheRunWithoutVerdictsForWhatIsUnderWay) {
    const LinkServer server;
    CheckOptions options = LoopbackOptions();
    // Far longer than the slow answers take, so a timeout cannot be what ends the requests.
    options.timeout = std::chrono::milliseconds(20000);
    LinkChecker checker(options);
    std::vector<std::string> urls = {"mailto:a@example.com"};
    for (int index = 0; index < 4; ++index) {
        // The query makes each address different, so the four count as separate links.
        urls.push_back(server.Url("/slow?" + std::to_string(index)));
    }
    std::map<std::size_t, LinkResult> results;
    std::thread stopper([&checker, &server] {
        // Stopping before anything was sent would prove little, so the thread waits until two
        // requests have arrived.
        while (server.Stats().requests < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        checker.Stop();
    });
    checker.Run(urls, [&results](std::size_t index, const LinkResult& result) { results[index] = result; });
    // Must come before checker and server go out of scope, as the thread holds references to both.
    stopper.join();
    // Had Stop not ended the run, the slow links would have come back ok after three seconds.
    ASSERT_EQ(results.size(), 1u);
    // The mailto link is settled without a request, so its verdict is the one that remains.
    EXPECT_EQ(results.at(0).verdict, Verdict::Skipped);
}

TEST(LinkChecker, NamesItselfInTheUserAgent) {
    // Fixes only the part up to the slash; what follows may change freely.
    EXPECT_TRUE(DefaultUserAgent().starts_with("Velmora-Link-Extractor/"));
}

}  // namespace
}  // namespace velmora
