#include "cli/ProgressLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace velmora::cli {

namespace {

// A run shorter than this shows no line at all: it would only flicker.
constexpr auto kMoment = std::chrono::milliseconds(700);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

void WriteToStandardError(const char* text, size_t size) {
    while (size > 0) {
        const ssize_t written = write(STDERR_FILENO, text, size);
        if (written <= 0) {
            return;  // a progress line that cannot be shown is not worth failing the run
        }
        text += written;
        size -= static_cast<size_t>(written);
    }
}

double Megabytes(uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

}  // namespace

ProgressLine::ProgressLine() : m_enabled(isatty(STDERR_FILENO) == 1), m_start(std::chrono::steady_clock::now()) {}

// The sizes are taken when the rows are planned, so that the total of what is known is shown from
// the first line on; only a terminal pays for this.
void ProgressLine::AddRows(const std::vector<PlannedRow>& rows) {
    if (!m_enabled) {
        return;
    }
    // A member row counts the bytes of its archive on disk, once, when the last of the archive's
    // consecutive rows is finished.
    const auto fileOf = [&rows](size_t index) -> const std::string& {
        return rows[index].member ? rows[index].member->archive : rows[index].caption;
    };
    for (size_t index = 0; index < rows.size(); ++index) {
        const bool archiveGoesOn = index + 1 < rows.size() && rows[index].member && rows[index + 1].member &&
                                   fileOf(index + 1) == fileOf(index);
        struct stat info {};
        const uint64_t size =
            !archiveGoesOn && stat(fileOf(index).c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
        m_sizes.push_back(size);
        m_totalBytes += size;
    }
    m_totalFiles += rows.size();
}

void ProgressLine::RowFinished() {
    if (!m_enabled) {
        return;
    }
    ++m_doneFiles;
    if (!m_sizes.empty()) {
        m_doneBytes += m_sizes.front();
        m_sizes.pop_front();
    }
}

void ProgressLine::Tick() {
    if (!m_enabled) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - m_start < kMoment || (m_shown && now - m_lastDrawn < kRedrawInterval)) {
        return;
    }
    char line[160];
    const int length = std::snprintf(line, sizeof line, "\r\033[K%zu/%zu files, %.1f/%.1f MB", m_doneFiles,
                                     m_totalFiles, Megabytes(m_doneBytes), Megabytes(m_totalBytes));
    if (length > 0) {
        WriteToStandardError(line, std::min(static_cast<size_t>(length), sizeof line - 1));
    }
    m_shown = true;
    m_lastDrawn = now;
}

void ProgressLine::Clear() {
    if (m_shown) {
        WriteToStandardError("\r\033[K", 4);
        m_shown = false;
    }
}

}  // namespace velmora::cli
