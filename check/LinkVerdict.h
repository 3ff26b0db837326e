// What a link check found out about one link: a verdict word, the final status code and address,
// and the reason where the verdict needs one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

enum class Verdict {
    Ok,          // 2xx at once
    Redirected,  // 2xx after at least one redirect
    Broken,      // 404, 410, other 4xx, 5xx after retries, a host name that does not resolve
    Blocked,     // 401, 403, 429 after retries, 999: the site refuses robots, the link may be fine
    Timeout,     // no answer within the time allowed
    Error,       // refused connection, TLS failure, other transport errors
    Skipped,     // not checked: a scheme that is not checked, a private address
};

inline constexpr int VerdictCount = 7;

// The verdict's one word, as reports and the cache write it: "ok", "redirected", ...
std::string_view VerdictName(Verdict verdict);
std::optional<Verdict> VerdictFromName(std::string_view name);

struct LinkResult {
    Verdict verdict = Verdict::Skipped;
    int code = 0;          // the final response's status code; 0 when there was no response
    std::string finalUrl;  // where the redirects ended; empty unless redirected
    std::string reason;    // why, for broken, error, timeout and skipped; may be empty
    bool cached = false;   // taken from the cache, no request sent
};

}  // namespace velmora
