// Writes the rows of one run in one of the report formats, row by row as they are finished:
// to standard output in large blocks, or composed whole and written to a file in one write.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/ReportFormat.h"
#include "core/extraction.h"

namespace velmora::cli {

class ReportWriter {
public:
    ReportWriter(ReportFormat format, const ReportOptions& options, std::optional<std::string> outputFile);

    // failure is the message of a search that failed on row, empty otherwise. Throws AppError
    // "Stream write error" when standard output refuses bytes.
    void AddRow(const ResultRow& row, std::string_view failure = {});

    // Writes what is left. Throws AppError as WriteFileText does, or as AddRow does.
    void Finish();

private:
    void FlushWhenFull();
    void Flush();

    std::unique_ptr<ReportPrinter> m_printer;
    SpillFn m_spill;  // empties the buffer into standard output whenever a block is full
    std::optional<std::string> m_outputFile;
    std::string m_buffer;
};

}  // namespace velmora::cli
