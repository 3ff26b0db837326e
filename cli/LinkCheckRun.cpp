/*
 * Runs the check over all distinct links and turns results that arrive in any order into report
 * lines in link order. A result waits in its slot until those before it are written. A progress
 * line on standard error is wiped before report text goes out, so the two do not mix on a
 * terminal.
 */
#include "cli/LinkCheckRun.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "check/CheckReport.h"

namespace velmora::cli {

namespace {

// "checked 120/5000 links" on a terminal while the check takes more than a moment.
class CheckProgress {
public:
    explicit CheckProgress(std::size_t total) : m_enabled(isatty(STDERR_FILENO) == 1), m_total(total) {}
    ~CheckProgress() { Clear(); }
    CheckProgress(const CheckProgress&) = delete;
    CheckProgress& operator=(const CheckProgress&) = delete;

    void LinkJudged() {
        ++m_done;
        const auto now = std::chrono::steady_clock::now();
        // Nothing is drawn in the first 700 ms, and after that at most every 100 ms; the count
        // above still goes up each time.
        if (!m_enabled || now - m_start < std::chrono::milliseconds(700) ||
            (m_shown && now - m_lastDrawn < std::chrono::milliseconds(100))) {
            return;
        }
        std::fprintf(stderr, "\r\033[Kchecked %zu/%zu links", m_done, m_total);
        std::fflush(stderr);
        m_shown = true;
        m_lastDrawn = now;
    }
    void Clear() {
        if (m_shown) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            m_shown = false;
        }
    }

private:
    bool m_enabled;
    bool m_shown = false;
    std::size_t m_total;
    std::size_t m_done = 0;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_lastDrawn;
};

}  // namespace

bool RunLinkCheck(const DistinctLinks& links, const LinkCheckSettings& settings, ReportWriter& writer,
                  const std::function<void(std::string_view)>& message) {
    std::vector<std::string> urls;
    urls.reserve(links.Size());
    for (const DistinctLink& link : links.Links()) {
        urls.push_back(link.url);
    }
    std::vector<std::optional<LinkResult>> results(urls.size());
    std::size_t nextToWrite = 0;
    bool anyBroken = false;
    CheckProgress progress(urls.size());
    LinkCheck check(settings);
    // The callback changes the slots, the write position and the progress without a lock, so it
    // relies on being called for one result at a time.
    const std::string cacheFailure = check.Run(urls, [&](std::size_t index, const LinkResult& result) {
        anyBroken = anyBroken || result.verdict == Verdict::Broken;
        results[index] = result;
        progress.LinkJudged();
        std::string lines;
        for (; nextToWrite < results.size() && results[nextToWrite]; ++nextToWrite) {
            AppendCheckJsonLine(lines, links[nextToWrite], *results[nextToWrite]);
            results[nextToWrite].reset();  // written: only the verdicts still waiting for an earlier one stay
        }
        if (!lines.empty()) {
            progress.Clear();
            writer.AddText(lines);
        }
    });
    progress.Clear();
    if (!cacheFailure.empty()) {
        message(cacheFailure);
    }
    return anyBroken;
}

}  // namespace velmora::cli
