// The progress line on a terminal: files and bytes done of the total, shown only when standard
// error is a terminal and the run takes more than a moment, and cleared at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/containers.h"

namespace velmora::cli {

class ProgressLine {
public:
    // The rows' paths and, at an extract depth, their places in archives (empty, or one per row):
    // a member row counts the bytes of its archive on disk, once, when the last of the archive's
    // consecutive rows is finished.
    explicit ProgressLine(const std::vector<std::string>& paths,
                          const std::vector<std::shared_ptr<const MemberPlace>>& members = {});
    ~ProgressLine() { Clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void RowFinished(size_t index);
    // Redraws the line when it is due.
    void Tick();
    // Removes the line, so that a message or the end of the run starts at the left margin.
    void Clear();

private:
    bool m_enabled;
    bool m_shown = false;
    std::vector<uint64_t> m_sizes;
    uint64_t m_totalBytes = 0;
    uint64_t m_doneBytes = 0;
    size_t m_doneFiles = 0;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDrawn;
};

}  // namespace velmora::cli
