// Judges links over the network, politely: HEAD first (GET where HEAD is refused), redirects followed
// hop by hop, at most a few requests per host and in all, 429 and 503 retried after the wait the
// server asks for, and no connection to a private address unless asked. One libcurl multi handle
// runs every transfer on the calling thread.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "check/LinkVerdict.h"

namespace velmora {

struct CheckOptions {
    int perHost = 2;                               // requests in flight to one host (name and port) at most
    int maxRequests = 32;                          // requests in flight in all at most
    std::chrono::milliseconds timeout{20000};      // per request, from its start to its last byte
    bool checkPrivate = false;                     // also connect to loopback, private and local addresses
    int retries = 2;                               // of a 429 or 503 answer
    std::chrono::seconds longestRetryWait{60};     // a longer Retry-After ends the retries
    std::chrono::milliseconds firstBackoff{1000};  // the wait before a retry the server names none for; doubles
    int maxRedirects = 10;
    std::string userAgent;  // empty: DefaultUserAgent()
    // Which addresses need checkPrivate. Tests stand in a rule of their own to play a public host
    // on the loopback address.
    std::function<bool(const sockaddr*)> isPrivate;
};

// "Velmora-Link-Extractor/<version> (link check)"
std::string DefaultUserAgent();

class LinkChecker {
public:
    // Called once per link, on the thread that runs Run, as soon as its verdict is known.
    using ResultFn = std::function<void(std::size_t index, const LinkResult& result)>;

    // Throws AppError when libcurl cannot be set up.
    explicit LinkChecker(CheckOptions options);
    ~LinkChecker();
    LinkChecker(const LinkChecker&) = delete;
    LinkChecker& operator=(const LinkChecker&) = delete;

    // Judges urls[i] for every i and returns when all are judged or Stop was called; links left
    // unjudged by Stop get no call. http and https are asked over the network, file:// links are
    // looked up on this machine, every other scheme is skipped.
    void Run(const std::vector<std::string>& urls, const ResultFn& onResult);

    // From any thread: Run ends soon, dropping the requests under way.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace velmora
