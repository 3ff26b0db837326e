/*
 * Drives many HTTP transfers on one thread with a libcurl multi handle. Run makes a job per link,
 * and Queue either judges it at once or puts it in its host's line. StartDueJobs moves jobs from
 * the lines into running as the limits allow, and Done takes them out when curl reports their end.
 * From there a job goes to Finish with a verdict, or back into a line for its next hop, a GET or a
 * retry. Run ends when unjudged reaches zero or stopped is set.
 */
#include "check/LinkChecker.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "check/AddressPolicy.h"
#include "check/CurlLibrary.h"
#include "check/LinkTarget.h"
#include "check/ProxyAddresses.h"
#include "check/StatusVerdict.h"
#include "fileio/AppError.h"

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kPrivateReason = "private address";

// The outcome is kept in a static, so after a failed start each later LinkChecker throws the same
// error without a second try.
void InitialiseCurlOnce() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = Curl().curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK) {
        throw AppError(std::string("Cannot start the link check. ") + Curl().curl_easy_strerror(result));
    }
}

struct EasyDeleter {
    void operator()(CURL* easy) const { Curl().curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct MultiDeleter {
    void operator()(CURLM* multi) const { Curl().curl_multi_cleanup(multi); }
};

}  // namespace

std::string DefaultUserAgent() {
    return "Velmora-Link-Extractor/" VELMORA_VERSION " (link check)";
}

struct LinkChecker::Impl {
    // One link on its way from hop to hop.
    struct Job {
        Impl* owner = nullptr;
        std::size_t index = 0;
        std::string url;  // the hop being asked
        std::string hostKey;
        int redirects = 0;
        int retries = 0;
        bool useGet = false;
        bool refusedPrivate = false;  // the connection was refused by the address rule
        bool bodyCut = false;         // a GET was ended at the first byte of its body on purpose
        EasyHandle easy;
        // curl writes here during the transfer, so the Job must stay at its address: it lives on
        // the heap and only its unique_ptr moves.
        char errorText[CURL_ERROR_SIZE] = {};
    };

    struct Host {
        std::deque<std::unique_ptr<Job>> waiting;
        int inFlight = 0;
        Clock::time_point pausedUntil{};  // the host asked for patience (Retry-After)
    };

    CheckOptions options;
    ProxyAddresses proxies;
    // Declared before the containers of easy handles and so destroyed after them.
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::map<std::string, Host, std::less<>> hosts;
    std::map<CURL*, std::unique_ptr<Job>> running;
    std::vector<EasyHandle> idleHandles;
    std::size_t unjudged = 0;
    std::atomic<bool> stopped{false};
    const ResultFn* onResult = nullptr;

    explicit Impl(CheckOptions checkOptions) : options(std::move(checkOptions)) {
        if (options.userAgent.empty()) {
            options.userAgent = DefaultUserAgent();
        }
        if (!options.isPrivate) {
            options.isPrivate = IsPrivateAddress;
        }
        // With a limit of 0 no job could start and Run would wait for ever, so both are at least
        // 1.
        options.perHost = std::max(options.perHost, 1);
        options.maxRequests = std::max(options.maxRequests, 1);
        multi.reset(Curl().curl_multi_init());
        if (!multi) {
            throw AppError("Cannot start the link check. Not enough memory");
        }
        if (!options.checkPrivate) {
            proxies = ProxyAddresses::FromEnvironment();
        }
    }

    void Finish(Job& job, LinkResult result) {
        if (job.redirects > 0 && result.finalUrl.empty()) {
            result.finalUrl = job.url;
        }
        // Must happen once per link: a second time would let Run end with other links unjudged.
        --unjudged;
        (*onResult)(job.index, result);
    }

    // Puts a job in its host's line: a new link at the back, a link on its next hop at the front, so
    // that what was started is finished first.
    void Queue(std::unique_ptr<Job> job, bool atFront) {
        // Runs for each redirect target as well as for each new link, so the same rules on scheme
        // and address hold for both.
        const LinkTarget target = ClassifyLink(job->url);
        if (target.kind == LinkKind::Other) {
            Finish(*job, {Verdict::Skipped, 0, {}, "scheme not checked", false});
            return;
        }
        if (target.kind == LinkKind::File) {
            // A web page that redirects to a file on this machine names no file of the user's.
            Finish(*job, job->redirects > 0 ? LinkResult{Verdict::Skipped, 0, {}, "scheme not checked", false}
                                            : CheckFileLink(job->url));
            return;
        }
        if (target.kind == LinkKind::Invalid) {
            Finish(*job, {Verdict::Error, 0, {}, "not a valid address", false});
            return;
        }
        const bool privateLiteral =
            target.literalAddress && options.isPrivate(reinterpret_cast<const sockaddr*>(&*target.literalAddress));
        // Only addresses written out and local names are settled here. Any other name shows its
        // address once curl has resolved it, and OpenSocket judges it then.
        if ((privateLiteral || target.localName) && !options.checkPrivate) {
            Finish(*job, {Verdict::Skipped, 0, {}, std::string(kPrivateReason), false});
            return;
        }
        job->hostKey = target.hostKey;
        Host& host = hosts[target.hostKey];
        if (atFront) {
            host.waiting.push_front(std::move(job));
        } else {
            host.waiting.push_back(std::move(job));
        }
    }

    // curl calls this with the address it is about to connect to, after resolving the name, so a
    // public name that leads to a private address is caught too. With a proxy that address is the
    // proxy's, hence the exception for those in proxies.
    static curl_socket_t OpenSocket(void* data, curlsocktype, curl_sockaddr* address) {
        Job& job = *static_cast<Job*>(data);
        const CheckOptions& options = job.owner->options;
        if (!options.checkPrivate && options.isPrivate(&address->addr) && !job.owner->proxies.Holds(&address->addr)) {
            job.refusedPrivate = true;
            return CURL_SOCKET_BAD;
        }
        return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }

    // Only the status line and the headers matter: a GET ends at the first byte of its body.
    static size_t CutBody(char*, size_t, size_t, void* data) {
        static_cast<Job*>(data)->bodyCut = true;
        // Taking less than was offered makes curl end the transfer with CURLE_WRITE_ERROR; bodyCut
        // lets Done tell this from a real failure.
        return 0;
    }

    EasyHandle TakeHandle() {
        if (idleHandles.empty()) {
            EasyHandle easy(Curl().curl_easy_init());
            if (!easy) {
                throw AppError("Cannot start the link check. Not enough memory");
            }
            return easy;
        }
        EasyHandle easy = std::move(idleHandles.back());
        idleHandles.pop_back();
        // Clears the last job's options, among them pointers to a Job that may be gone; Start sets
        // what it needs anew.
        Curl().curl_easy_reset(easy.get());
        return easy;
    }

    void Start(std::unique_ptr<Job> job) {
        job->easy = TakeHandle();
        // A job comes here again for a GET, a retry or a next hop, and what the last attempt left
        // must not decide this one.
        job->refusedPrivate = false;
        job->bodyCut = false;
        job->errorText[0] = '\0';
        CURL* easy = job->easy.get();
        const long timeout = static_cast<long>(options.timeout.count());
        Curl().curl_easy_setopt(easy, CURLOPT_URL, job->url.c_str());
        Curl().curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        Curl().curl_easy_setopt(easy, CURLOPT_NOBODY, job->useGet ? 0L : 1L);
        Curl().curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // each hop is checked here
        Curl().curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout);
        Curl().curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);
        Curl().curl_easy_setopt(easy, CURLOPT_USERAGENT, options.userAgent.c_str());
        Curl().curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        Curl().curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->errorText);
        Curl().curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Impl::OpenSocket);
        Curl().curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, job.get());
        Curl().curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::CutBody);
        Curl().curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
        if (Curl().curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
            throw AppError("Cannot start the link check. Not enough memory");
        }
        // Counted up here and down in Release, both under the hostKey of this hop.
        ++hosts[job->hostKey].inFlight;
        running.emplace(easy, std::move(job));
    }

    // Starts what the limits allow; returns when a paused host may go on, if one waits. Free slots go
    // to the hosts with the longest lines first: the run lasts as long as its slowest host, and a
    // host can only go as fast as its own limit allows, so the hosts with the most left must never wait
    // while hosts with little left take the slots.
    Clock::time_point StartDueJobs() {
        const Clock::time_point now = Clock::now();
        Clock::time_point wake = Clock::time_point::max();
        std::vector<Host*> ready;
        for (auto host = hosts.begin(); host != hosts.end();) {
            Host& line = host->second;
            if (line.waiting.empty() && line.inFlight == 0) {
                host = hosts.erase(host);
                continue;
            }
            // A pause holds back new starts only; transfers in flight go on. wake becomes the
            // earliest end of a pause, so that Run does not sleep past it.
            if (line.pausedUntil > now && !line.waiting.empty()) {
                wake = std::min(wake, line.pausedUntil);
            } else if (!line.waiting.empty() && line.inFlight < options.perHost) {
                ready.push_back(&line);
            }
            ++host;
        }
        // The pointers stay valid, since starting a job erases no map entry. With perHost 2,
        // maxRequests 3 and lines of 5 and 2 jobs, the first round starts one from each and the
        // second one from the longer line, which fills the last slot.
        std::stable_sort(ready.begin(), ready.end(),
                         [](const Host* a, const Host* b) { return a->waiting.size() > b->waiting.size(); });
        // One job per host and round, so that every ready host gets a slot before any gets a second.
        for (bool started = true; started;) {
            started = false;
            for (Host* line : ready) {
                if (static_cast<int>(running.size()) >= options.maxRequests) {
                    return wake;
                }
                if (!line->waiting.empty() && line->inFlight < options.perHost) {
                    std::unique_ptr<Job> job = std::move(line->waiting.front());
                    line->waiting.pop_front();
                    Start(std::move(job));
                    started = true;
                }
            }
        }
        return wake;
    }

    // Must run before the job is queued again: Queue may give it another hostKey, while the slot
    // to free belongs to the old host. The easy handle is kept for TakeHandle.
    void Release(Job& job) {
        Curl().curl_multi_remove_handle(multi.get(), job.easy.get());
        const auto host = hosts.find(job.hostKey);
        if (host != hosts.end()) {
            --host->second.inFlight;
        }
        idleHandles.push_back(std::move(job.easy));
    }

    void Done(CURL* easy, CURLcode outcome) {
        const auto found = running.find(easy);
        if (found == running.end()) {
            return;
        }
        std::unique_ptr<Job> job = std::move(found->second);
        running.erase(found);
        long code = 0;
        Curl().curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        curl_off_t retryAfter = -1;
        // curl gives 0 when the answer names no wait; -1 stands for that from here on, and
        // RetryLater then uses its own backoff.
        if (Curl().curl_easy_getinfo(easy, CURLINFO_RETRY_AFTER, &retryAfter) != CURLE_OK || retryAfter == 0) {
            retryAfter = -1;
        }
        std::string location;
        if (char* redirect = nullptr;
            Curl().curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect) {
            location = redirect;
        }
        Release(*job);
        // A GET cut by CutBody ends as a write error though its status and headers have arrived,
        // so it counts as an answer.
        if (outcome == CURLE_OK || (outcome == CURLE_WRITE_ERROR && job->bodyCut)) {
            Answered(std::move(job), static_cast<int>(code), retryAfter, location);
        } else {
            Failed(*job, outcome);
        }
    }

    void Answered(std::unique_ptr<Job> job, int code, curl_off_t retryAfter, const std::string& location) {
        if (IsRedirectStatus(code)) {
            FollowRedirect(std::move(job), code, location);
            return;
        }
        // Comes before the retry test, so that a refused HEAD is asked again as GET without using
        // up a retry. useGet limits this to one change per hop.
        if (!job->useGet && HeadLooksRefused(code)) {
            job->useGet = true;
            Queue(std::move(job), true);
            return;
        }
        if (IsRetriedStatus(code) && job->retries < options.retries) {
            RetryLater(std::move(job), code, retryAfter);
            return;
        }
        LinkResult result{VerdictForStatus(code, job->redirects > 0), code, {}, {}, false};
        if (result.verdict == Verdict::Error) {
            result.reason = "unexpected status code " + std::to_string(code);
        }
        Finish(*job, std::move(result));
    }

    void FollowRedirect(std::unique_ptr<Job> job, int code, const std::string& location) {
        if (location.empty()) {
            Finish(*job, {Verdict::Error, code, {}, "redirect without a Location header", false});
            return;
        }
        // With a limit of 10 the tenth redirect is still followed and the eleventh ends the link.
        if (job->redirects >= options.maxRedirects) {
            Finish(
                *job,
                {Verdict::Error, code, {}, "more than " + std::to_string(options.maxRedirects) + " redirects", false});
            return;
        }
        ++job->redirects;
        job->url = location;
        // The next hop may accept HEAD, so it starts with one again. retries is not reset: its
        // limit counts for the whole link.
        job->useGet = false;
        Queue(std::move(job), true);
    }

    void RetryLater(std::unique_ptr<Job> job, int code, curl_off_t retryAfter) {
        const std::chrono::seconds longest = options.longestRetryWait;
        // With a longest wait of 60 s, a Retry-After of 60 is waited out and one of 61 ends the
        // link with the verdict for its status.
        if (retryAfter > longest.count()) {
            Finish(*job, {VerdictForStatus(code, job->redirects > 0),
                          code,
                          {},
                          "the server asks to wait " + std::to_string(retryAfter) + " s",
                          false});
            return;
        }
        // Without a Retry-After the wait doubles: with a firstBackoff of 1000 ms it is 1000 ms
        // before the first retry and 2000 ms before the second, as retries is counted up only
        // afterwards.
        const Clock::duration wait = retryAfter > 0 ? Clock::duration(std::chrono::seconds(retryAfter))
                                                    : Clock::duration(options.firstBackoff * (1 << job->retries));
        ++job->retries;
        Host& host = hosts[job->hostKey];
        // The pause holds for the whole host, not just this link, and a shorter wait does not cut
        // a longer one short.
        host.pausedUntil = std::max(host.pausedUntil, Clock::now() + wait);
        host.waiting.push_front(std::move(job));
    }

    void Failed(Job& job, CURLcode outcome) {
        const std::string reason = job.errorText[0] != '\0' ? job.errorText : Curl().curl_easy_strerror(outcome);
        // A host may have several addresses, so a refusal counts only if the transfer ended for
        // want of a connection; a timeout after it stays a timeout. None of these failures is
        // retried.
        if (job.refusedPrivate && outcome == CURLE_COULDNT_CONNECT) {
            Finish(job, {Verdict::Skipped, 0, {}, std::string(kPrivateReason), false});
        } else if (outcome == CURLE_OPERATION_TIMEDOUT) {
            Finish(job, {Verdict::Timeout, 0, {}, reason, false});
        } else if (outcome == CURLE_COULDNT_RESOLVE_HOST) {
            Finish(job, {Verdict::Broken, 0, {}, reason, false});
        } else {
            Finish(job, {Verdict::Error, 0, {}, reason, false});
        }
    }

    void CollectFinished() {
        int left = 0;
        while (CURLMsg* message = Curl().curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE) {
                // Done removes the handle from the multi handle, after which curl's message is no
                // longer valid; both values are copied into the call first.
                Done(message->easy_handle, message->data.result);
            }
        }
    }

    void DropRunning() {
        for (auto& [easy, job] : running) {
            Curl().curl_multi_remove_handle(multi.get(), easy);
        }
        running.clear();
        hosts.clear();
    }

    void Run(const std::vector<std::string>& urls, const ResultFn& resultFn) {
        onResult = &resultFn;
        // Set before the first Queue, which may finish links at once.
        unjudged = urls.size();
        for (std::size_t index = 0; index < urls.size() && !stopped; ++index) {
            auto job = std::make_unique<Job>();
            job->owner = this;
            job->index = index;
            job->url = urls[index];
            Queue(std::move(job), false);
        }
        // Enough idle connections for every host to keep its own.
        const long connections = static_cast<long>(std::min<std::size_t>(hosts.size() * options.perHost, 1024));
        Curl().curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, std::max(connections, long{options.maxRequests}));
        while (unjudged > 0 && !stopped) {
            const Clock::time_point wake = StartDueJobs();
            int active = 0;
            Curl().curl_multi_perform(multi.get(), &active);
            // Counted after the starts; CollectFinished only takes jobs out, so a difference below
            // means that one has left.
            const std::size_t runningBefore = running.size();
            CollectFinished();
            if (unjudged == 0 || stopped) {
                break;
            }
            // Something finished (every verdict and every next hop comes from a transfer that left
            // the running ones): its slot, or its next hop, can start at once.
            if (running.size() != runningBefore) {
                continue;
            }
            auto waitMs = std::chrono::milliseconds(1000);
            if (wake != Clock::time_point::max()) {
                // Rounded up, so that the wait does not end just before the pause does: with 0.4
                // ms left it is 1 ms. A pause that is already over gives 0 below.
                waitMs = std::min(waitMs, std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()));
            }
            // curl_multi_poll also waits when no transfer is running, as when each host left is
            // paused, and the wakeup in Stop ends it early.
            Curl().curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(std::max<long long>(waitMs.count(), 0)),
                                   nullptr);
        }
        DropRunning();
        onResult = nullptr;
    }
};

LinkChecker::LinkChecker(CheckOptions options) {
    InitialiseCurlOnce();
    m_impl = std::make_unique<Impl>(std::move(options));
}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
LinkChecker::~LinkChecker() = default;

void LinkChecker::Run(const std::vector<std::string>& urls, const ResultFn& onResult) {
    m_impl->Run(urls, onResult);
}

void LinkChecker::Stop() {
    // The flag comes first: the wakeup may end the wait at once, and Run must then find it set. It
    // is not cleared again, so a later Run on this object judges nothing.
    m_impl->stopped = true;
    Curl().curl_multi_wakeup(m_impl->multi.get());
}

}  // namespace velmora
