// The cache of link verdicts, kept between runs in $XDG_CACHE_HOME/velmora/ (by default
// ~/.cache/velmora/): a link judged ok, redirected or broken not long ago is not asked again.
// The file is text, one verdict a line; a damaged file is read as far as it makes sense and never
// stops a check.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "check/LinkVerdict.h"

namespace velmora {

struct CachedVerdict {
    LinkResult result;
    std::int64_t checkedAt = 0;  // seconds since the epoch
};

// Ordered by address, so that the file comes out the same for the same verdicts.
using LinkCacheEntries = std::map<std::string, CachedVerdict, std::less<>>;

// Whether a verdict may be kept: the others (blocked, timeout, error, skipped) depend on the moment
// or on the options of the run, and are asked again next time.
bool IsCacheable(Verdict verdict);

// The entries of a cache file's text. Lines that cannot be read are left out; a text that does not
// start with the cache's first line gives nothing. Never throws.
LinkCacheEntries ParseLinkCache(std::string_view text);
std::string FormatLinkCache(const LinkCacheEntries& entries);

// "$XDG_CACHE_HOME/velmora/link-checks" when XDG_CACHE_HOME is an absolute path, otherwise
// "$HOME/.cache/velmora/link-checks"; empty when neither is known.
std::string DefaultLinkCachePath();

class LinkCache {
public:
    // maxAge 0 (or an empty path) makes a cache that neither finds nor keeps anything.
    LinkCache(std::string path, std::chrono::seconds maxAge);

    bool Enabled() const { return !m_path.empty() && m_maxAge.count() > 0; }
    // A verdict no older than the cache's age; its cached flag is set.
    std::optional<LinkResult> Find(std::string_view url) const;
    // Keeps a verdict of this run, when it is one worth keeping.
    void Store(const std::string& url, const LinkResult& result);
    // Writes the file anew with what another run wrote meanwhile and this run's verdicts, leaving out
    // entries older than a month, by write-then-rename. Returns the failure's message, empty when
    // the file was written or nothing needed writing.
    std::string Save();

private:
    std::string m_path;
    std::chrono::seconds m_maxAge;
    std::int64_t m_now;
    LinkCacheEntries m_entries;  // as read at the start
    LinkCacheEntries m_stored;   // this run's verdicts
};

}  // namespace velmora
