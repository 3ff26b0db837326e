#include "cli/ReportWriter.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <new>
#include <string_view>
#include <utility>

namespace velmora::cli {

namespace {

// Large enough that a flood of short matches costs few system calls, small enough to stay in cache.
constexpr size_t kFlushSize = 1 << 20;

}  // namespace

ReportWriter::ReportWriter(ReportFormat format, const std::optional<std::string>& outputFile,
                           std::function<void()> beforeWrite)
    : m_format(format), m_beforeWrite(std::move(beforeWrite)) {
    if (outputFile) {
        m_file.emplace(*outputFile, SpecialTarget::WriteInto);
    }
    m_buffer.reserve(kFlushSize + kFlushSize / 4);
    if (m_format == ReportFormat::Csv) {
        m_buffer += CsvReportHeader;
    }
}

void ReportWriter::AddRow(const ResultRow& row) {
    // One file can hold millions of matches: the row goes out in blocks, never held whole.
    const SpillFn spill = [this](std::string&) { FlushWhenFull(); };
    const size_t rowStart = m_buffer.size();
    const size_t flushesBefore = m_flushes;
    try {
        switch (m_format) {
            case ReportFormat::Text:
                AppendTextReportBlock(m_buffer, row, spill);
                break;
            case ReportFormat::Csv:
                AppendCsvRecord(m_buffer, row, spill);
                break;
            case ReportFormat::Matches:
                AddMatches(row);
                break;
        }
    } catch (const std::bad_alloc&) {
        // Only whole rows stay, so that what KeepFinishedRows writes ends where a row ends; of a row
        // whose head already went out, nothing more is written.
        m_buffer.resize(m_flushes == flushesBefore ? std::min(rowStart, m_buffer.size()) : 0);
        throw;
    }
    FlushWhenFull();
}

void ReportWriter::AddMatches(const ResultRow& row) {
    if (!row.matches) {
        return;
    }
    for (const std::string_view match : *row.matches) {
        if (match.size() >= kFlushSize) {
            // A match of megabytes (one very long link) goes out as it is rather than through a copy.
            Flush();
            Write(match);
            m_buffer += '\n';
            continue;
        }
        m_buffer += match;
        m_buffer += '\n';
        FlushWhenFull();
    }
}

void ReportWriter::FlushWhenFull() {
    if (m_buffer.size() >= kFlushSize) {
        Flush();
    }
}

void ReportWriter::Flush() {
    Write(m_buffer);
    m_buffer.clear();
    ++m_flushes;
}

void ReportWriter::KeepFinishedRows() noexcept {
    if (!TemporaryPath().empty()) {
        return;
    }
    try {
        Flush();
    } catch (const std::exception&) {
        // Standard output refuses bytes as well: the message about memory is the one to give.
    }
}

void ReportWriter::Write(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    if (m_file) {
        m_file->Write(bytes);
        return;
    }
    if (m_beforeWrite) {
        m_beforeWrite();
    }
    WriteAllBytes(STDOUT_FILENO, bytes);
}

void ReportWriter::Finish() {
    Flush();
    if (m_file) {
        m_file->Commit();
    }
}

}  // namespace velmora::cli
