// Writes the rows of one run in one of the report formats, row by row as they are finished, in
// large blocks: to standard output, or to a new file that replaces the output file at the end. A
// block is written on a thread of its own while the next one is made.
// A signal that ends the run removes the new file, so that the output file keeps its former content.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/WriteBehind.h"
#include "core/ReportFormat.h"
#include "core/expansion.h"
#include "core/extraction.h"
#include "core/reports.h"
#include "fileio/FileWrite.h"

namespace velmora::cli {

class ReportWriter {
public:
    // Creates the new output file at once, so that an output that cannot be written is found before
    // the search, with the signals that end the program held back until their handler knows the new
    // file. beforeWrite runs before each write to standard output; on a terminal the report's control
    // bytes are escaped there. Throws AppError as ReplacingFile does.
    ReportWriter(ReportFormat format, const ReportOptions& options, const std::optional<std::string>& outputFile,
                 std::function<void()> beforeWrite);
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // failure is the message of a search that failed on row, empty otherwise. Throws AppError
    // "Cannot write file "<full path>". <reason>" (or standard output) when the output refuses bytes.
    void AddRow(const ResultRow& row, std::string_view failure = {});

    // Appends report text that comes from no row, such as the link check's lines. Throws AppError as
    // AddRow does when the output refuses bytes.
    void AddText(std::string_view text);

    // Writes what is left and puts the output file in place. Throws AppError as AddRow and
    // ReplacingFile::Commit do; the output file then keeps its former content.
    void Finish();

    // After memory ran out: writes the rows handed over whole to standard output or a special file,
    // where the rows before them already stand. A report file is put in place whole or not at all, so
    // it keeps its former content. Never throws.
    void KeepFinishedRows() noexcept;

    // The regular files this run writes (the output file and its new file): a search must never
    // read them, as they change while it runs.
    std::vector<FileIdentity> OwnFiles() const;

private:
    void Spill(std::string& text);
    void FlushWhenFull();
    void Flush();
    // Writes text out (on the thread behind, which takes its bytes) and leaves it empty.
    void HandOut(std::string& text);
    void WaitForWrites();
    void Write(std::string_view bytes);
    std::string TemporaryPath() const { return m_file ? m_file->TemporaryPath() : std::string(); }

    std::unique_ptr<ReportPrinter> m_printer;
    // Empties the buffer into the output whenever a block is full, and hands parts made apart out.
    SpillFn m_spill;
    std::optional<std::string> m_outputFile;
    std::optional<ReplacingFile> m_file;
    std::function<void()> m_beforeWrite;
    bool m_escapeForTerminal = false;
    std::string m_buffer;
    size_t m_flushes = 0;                 // counts the blocks written, so that a row knows whether part of it went out
    std::optional<WriteBehind> m_behind;  // writes the blocks, unless the output is a terminal
};

}  // namespace velmora::cli
