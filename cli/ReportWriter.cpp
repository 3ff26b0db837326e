#include "cli/ReportWriter.h"
#include "fileio/FileWrite.h"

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

ReportWriter::ReportWriter(ReportFormat format, const ReportOptions& options,
                           const std::optional<std::string>& outputFile, std::function<void()> beforeWrite)
    : m_printer(MakeReportPrinter(format, options)),
      m_spill([this](std::string&) { FlushWhenFull(); }),
      m_beforeWrite(std::move(beforeWrite)) {
    if (outputFile) {
        m_file.emplace(*outputFile, SpecialTarget::WriteInto);
    }
    m_buffer.reserve(kFlushSize + kFlushSize / 4);
    m_printer->AppendStart(m_buffer);
}

void ReportWriter::AddRow(const ResultRow& row, std::string_view failure) {
    // One file can hold millions of matches: the printer hands the text over after each match, so
    // that the copy of a row never grows beyond one block.
    const size_t rowStart = m_buffer.size();
    const size_t flushesBefore = m_flushes;
    try {
        m_printer->AppendRow(m_buffer, row, failure, m_spill);
    } catch (const std::bad_alloc&) {
        // Only whole rows stay, so that what KeepFinishedRows writes ends where a row ends; of a row
        // whose head already went out, nothing more is written.
        m_buffer.resize(m_flushes == flushesBefore ? std::min(rowStart, m_buffer.size()) : 0);
        throw;
    }
    FlushWhenFull();
}

void ReportWriter::AddText(std::string_view text) {
    m_buffer += text;
    FlushWhenFull();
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
    m_printer->AppendEnd(m_buffer, m_spill);
    Flush();
    if (m_file) {
        m_file->Commit();
    }
}

}  // namespace velmora::cli
