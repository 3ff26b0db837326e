// Writes the rows of one run in one of the three output formats, row by row as they are finished:
// to standard output in large blocks, or composed whole and written to a file in one write.
#pragma once

#include <optional>
#include <string>

#include "cli/CommandLine.h"
#include "core/extraction.h"

namespace velmora::cli {

class ReportWriter {
public:
    ReportWriter(ReportFormat format, std::optional<std::string> outputFile);

    // Throws AppError "Stream write error" when standard output refuses bytes.
    void AddRow(const ResultRow& row);

    // Writes what is left. Throws AppError as WriteFileText does, or as AddRow does.
    void Finish();

    // After memory ran out: writes the rows handed over whole to standard output, where the rows
    // before them already stand. A report file is written whole or not at all, so it is left alone.
    // Never throws.
    void KeepFinishedRows() noexcept;

private:
    void AddMatches(const ResultRow& row);
    void FlushWhenFull();
    void Flush();

    ReportFormat m_format;
    std::optional<std::string> m_outputFile;
    std::string m_buffer;
};

}  // namespace velmora::cli
