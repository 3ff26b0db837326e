// What an HTTP status code says about a link, and which codes are worth asking again.
#pragma once

#include "check/LinkVerdict.h"

namespace velmora {

// The verdict of a final answer: 2xx ok (redirected after a redirect), 401, 403, 429 and 999
// blocked (a wall against robots: the link may be fine), every other 4xx and every 5xx broken, and
// anything else an error.
Verdict VerdictForStatus(int code, bool afterRedirect);

// A refused HEAD, or an answer to one that many servers give only to HEAD: worth one GET.
bool HeadLooksRefused(int code);

// The server is busy or asks for patience: asked again after a wait.
bool IsRetriedStatus(int code);

bool IsRedirectStatus(int code);

}  // namespace velmora
