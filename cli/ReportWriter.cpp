#include "cli/ReportWriter.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <new>
#include <string_view>
#include <utility>

#include "core/reports.h"

namespace velmora::cli {

namespace {

// Large enough that a flood of short matches costs few system calls, small enough to stay in cache.
constexpr size_t kFlushSize = 1 << 20;

}  // namespace

ReportWriter::ReportWriter(ReportFormat format, std::optional<std::string> outputFile)
    : m_format(format), m_outputFile(std::move(outputFile)) {
    if (!m_outputFile) {
        m_buffer.reserve(kFlushSize + kFlushSize / 4);
    }
    if (m_format == ReportFormat::Csv) {
        m_buffer += CsvReportHeader;
    }
}

void ReportWriter::AddRow(const ResultRow& row) {
    const size_t rowStart = m_buffer.size();
    try {
        switch (m_format) {
            case ReportFormat::Text:
                AppendTextReportBlock(m_buffer, row);
                break;
            case ReportFormat::Csv:
                AppendCsvRecord(m_buffer, row);
                break;
            case ReportFormat::Matches:
                AddMatches(row);
                break;
        }
    } catch (const std::bad_alloc&) {
        // Only whole rows stay, so that what KeepFinishedRows writes ends where a row ends.
        m_buffer.resize(std::min(rowStart, m_buffer.size()));
        throw;
    }
    FlushWhenFull();
}

void ReportWriter::AddMatches(const ResultRow& row) {
    if (!row.matches) {
        return;
    }
    // One file can hold millions of matches: flush inside the row, so that its copy never grows
    // beyond one block when writing to standard output.
    for (const std::string_view match : *row.matches) {
        if (!m_outputFile && match.size() >= kFlushSize) {
            // A match of megabytes (one very long link) goes out as it is rather than through a copy.
            Flush();
            WriteAllBytes(STDOUT_FILENO, match);
            m_buffer += '\n';
            continue;
        }
        m_buffer += match;
        m_buffer += '\n';
        FlushWhenFull();
    }
}

void ReportWriter::FlushWhenFull() {
    if (!m_outputFile && m_buffer.size() >= kFlushSize) {
        Flush();
    }
}

void ReportWriter::Flush() {
    WriteAllBytes(STDOUT_FILENO, m_buffer);
    m_buffer.clear();
}

void ReportWriter::KeepFinishedRows() noexcept {
    if (m_outputFile) {
        return;
    }
    try {
        Flush();
    } catch (const std::exception&) {
        // Standard output refuses bytes as well: the message about memory is the one to give.
    }
}

void ReportWriter::Finish() {
    if (m_outputFile) {
        WriteFileText(m_buffer, *m_outputFile);
    } else {
        Flush();
    }
}

}  // namespace velmora::cli
