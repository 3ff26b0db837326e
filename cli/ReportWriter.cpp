#include "cli/ReportWriter.h"

#include <unistd.h>

#include <string_view>
#include <utility>

#include "core/reports.h"

namespace velmora::cli {

namespace {

// Large enough that a flood of short matches costs few system calls, small enough to stay in cache.
constexpr size_t kFlushSize = 1 << 20;

}  // namespace

ReportWriter::ReportWriter(ReportFormat format, const ReportOptions& options, std::optional<std::string> outputFile)
    : m_printer(MakeReportPrinter(format, options)),
      m_spill([this](std::string&) { FlushWhenFull(); }),
      m_outputFile(std::move(outputFile)) {
    if (!m_outputFile) {
        m_buffer.reserve(kFlushSize + kFlushSize / 4);
    }
    m_printer->AppendStart(m_buffer);
}

void ReportWriter::AddRow(const ResultRow& row, std::string_view failure) {
    // One file can hold millions of matches: the printer hands the text over after each match, so
    // that the copy of a row never grows beyond one block when writing to standard output.
    m_printer->AppendRow(m_buffer, row, failure, m_spill);
    FlushWhenFull();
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

void ReportWriter::Finish() {
    m_printer->AppendEnd(m_buffer, m_spill);
    if (m_outputFile) {
        WriteFileText(m_buffer, *m_outputFile);
    } else {
        Flush();
    }
}

}  // namespace velmora::cli
