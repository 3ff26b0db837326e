#include "cli/LinkCheckRun.h"

#include <optional>
#include <string>
#include <vector>

#include "check/CheckReport.h"
#include "cli/ProgressLine.h"

namespace velmora::cli {

namespace {

// "checked 120/5000 links" on a terminal while the check takes more than a moment.
class CheckProgress {
public:
    explicit CheckProgress(std::size_t total) : m_total(total) {}

    void LinkJudged() {
        ++m_done;
        if (m_line.Due()) {
            m_line.Draw("checked " + std::to_string(m_done) + "/" + std::to_string(m_total) + " links");
        }
    }
    void Clear() { m_line.Clear(); }

private:
    StatusLine m_line;
    std::size_t m_total;
    std::size_t m_done = 0;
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
