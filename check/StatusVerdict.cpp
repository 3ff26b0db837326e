/*
 * Maps HTTP status codes to verdicts and to the questions of retrying and redirecting, by plain
 * comparison.
 */
#include "check/StatusVerdict.h"

namespace velmora {

Verdict VerdictForStatus(int code, bool afterRedirect) {
    if (code >= 200 && code <= 299) {
        return afterRedirect ? Verdict::Redirected : Verdict::Ok;
    }
    // Must come before the 4xx range, which would turn 401, 403 and 429 into Broken; 999 lies
    // outside that range.
    if (code == 401 || code == 403 || code == 429 || code == 999) {
        return Verdict::Blocked;
    }
    if (code >= 400 && code <= 599) {
        return Verdict::Broken;
    }
    return Verdict::Error;
}

bool HeadLooksRefused(int code) {
    return code == 400 || code == 403 || code == 405 || code == 406 || code == 500 || code == 501;
}

bool IsRetriedStatus(int code) {
    return code == 429 || code == 503;
}

bool IsRedirectStatus(int code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

}  // namespace velmora
