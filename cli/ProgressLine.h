// The progress line on a terminal: files and bytes done of the total, shown only when standard
// error is a terminal and the run takes more than a moment, and cleared at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/PlannedRows.h"

namespace velmora::cli {

class ProgressLine {
public:
    ProgressLine();
    ~ProgressLine() { Clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Rows planned for the search, in row order; the total grows as a file list is read.
    void AddRows(const std::vector<PlannedRow>& rows);
    // The next row in order is finished.
    void RowFinished();
    // Redraws the line when it is due.
    void Tick();
    // Removes the line, so that a message or the end of the run starts at the left margin.
    void Clear();

private:
    bool m_enabled;
    bool m_shown = false;
    std::deque<uint64_t> m_sizes;  // of the rows planned and not finished
    size_t m_totalFiles = 0;
    uint64_t m_totalBytes = 0;
    uint64_t m_doneBytes = 0;
    size_t m_doneFiles = 0;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDrawn;
};

}  // namespace velmora::cli
