/*
 * Answers what it can from the cache, sends the remaining links to the checker and saves the cache
 * at the end, even when stopped.
 */
#include "check/LinkCheck.h"

namespace velmora {

LinkCheck::LinkCheck(LinkCheckSettings settings)
    : m_cache(std::move(settings.cachePath), settings.cacheAge), m_checker(std::move(settings.options)) {}

std::string LinkCheck::Run(const std::vector<std::string>& urls, const LinkChecker::ResultFn& onResult) {
    std::vector<std::string> asked;
    std::vector<std::size_t> askedIndex;
    for (std::size_t index = 0; index < urls.size() && !m_stopped; ++index) {
        if (const std::optional<LinkResult> cached = m_cache.Find(urls[index])) {
            onResult(index, *cached);
        } else {
            asked.push_back(urls[index]);
            askedIndex.push_back(index);
        }
    }
    if (!m_stopped) {
        // The checker counts in the shorter list, so askedIndex leads back: with urls 0 and 2
        // cached, its index 0 is url 1.
        m_checker.Run(asked, [&](std::size_t index, const LinkResult& result) {
            m_cache.Store(asked[index], result);
            onResult(askedIndex[index], result);
        });
    }
    return m_cache.Save();
}

void LinkCheck::Stop() {
    m_stopped = true;
    m_checker.Stop();
}

}  // namespace velmora
