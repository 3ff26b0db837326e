// One check of a list of links: verdicts the cache still holds first, the rest over the network,
// and the new verdicts kept in the cache for the next run.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "check/LinkCache.h"
#include "check/LinkChecker.h"

namespace velmora {

struct LinkCheckSettings {
    CheckOptions options;
    std::chrono::seconds cacheAge{24 * 60 * 60};  // 0: the cache is neither read nor written
    std::string cachePath = DefaultLinkCachePath();
};

class LinkCheck {
public:
    // Throws AppError when libcurl cannot be set up.
    explicit LinkCheck(LinkCheckSettings settings);

    // Judges every url, calling onResult on this thread for each as its verdict comes (the cached
    // ones first), and writes the cache at the end, also after Stop. Returns the message of a cache
    // that could not be written, empty otherwise: the verdicts stand all the same.
    std::string Run(const std::vector<std::string>& urls, const LinkChecker::ResultFn& onResult);

    // From any thread: Run ends soon.
    void Stop();

private:
    LinkCache m_cache;
    LinkChecker m_checker;
    std::atomic<bool> m_stopped{false};
};

}  // namespace velmora
