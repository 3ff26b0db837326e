// The three renderings of the result rows (text report, CSV report, clipboard summary), byte for
// byte, and the writing of a report to a file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileDescriptor.h"
#include "core/extraction.h"

namespace velmora {

// Per row: "File name: ", "Matches found: ", "Time elapsed: ", "Status: ", "Matches:", an empty
// line, one line per match, "-"; every line ends in CR LF.
std::string BuildTextReport(const std::vector<ResultRow>& rows);

// "File name;Matches found;Matches" CR LF, then per row "path";"count";"match LF match..." CR LF.
// A double quote inside a value is written doubled, so every record splits into its three fields.
std::string BuildCsvReport(const std::vector<ResultRow>& rows);

// Called with the text built so far after each match of a row (and each line of a report's end), so
// that a caller writing a report piece by piece can empty it: a row of millions of matches is then
// never held whole.
using SpillFn = std::function<void(std::string& out)>;

// The text report's block of one row, appended to out: a report too large to hold can be written
// block by block, and the blocks in row order are the text report.
void AppendTextReportBlock(std::string& out, const ResultRow& row, const SpillFn& spill = {});

// The CSV report's first line, CR LF included.
inline constexpr std::string_view CsvReportHeader = "File name;Matches found;Matches\r\n";

// The CSV record of one row, appended to out: the header and the records in row order are the CSV report.
void AppendCsvRecord(std::string& out, const ResultRow& row, const SpillFn& spill = {});

// Lines 1 to 4 and "-" of the text report's block, for each row whose flag in selected is set.
std::string BuildClipboardSummary(const std::vector<ResultRow>& rows, const std::vector<bool>& selected);

// Writes all bytes to an open descriptor, however many writes that takes. Throws AppError
// "Stream write error" when the descriptor takes no more (a full disk, a closed pipe).
void WriteAllBytes(int descriptor, std::string_view bytes);

// What to do with a target that exists and is no regular file (a FIFO, a device): a window must
// never block on one, while a command-line tool is expected to write into /dev/null or a pipe.
enum class SpecialTarget { Refuse, WriteInto };

// A report or settings file being written. The bytes go to a new file beside the target, which
// replaces the target in one rename once it is complete and on disk: the target holds either its
// former content or the whole new one, however the writing ends and whoever writes it at the same
// time. A symlinked target is followed, so the link stays and the file it points to is replaced;
// the new file keeps an existing target's permission bits.
class ReplacingFile {
public:
    // Creates the new file (or opens a special target, see SpecialTarget). Throws AppError
    // "Cannot create file "<full path>". <reason>" when that fails or the target is refused.
    ReplacingFile(const std::string& target, SpecialTarget special);
    // Removes the new file unless Commit succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Throws AppError "Stream write error".
    void Write(std::string_view bytes);

    // Puts the bytes on disk and the new file in the target's place. Throws AppError "Stream write
    // error" when the bytes cannot be flushed, or "Cannot create file ..." when the rename fails.
    void Commit();

    // The new file's path while it is being written; empty when writing straight into the target.
    const std::string& TemporaryPath() const { return m_temporary; }

private:
    void CreateBeside(const std::string& resolved, int keptMode);

    std::string m_target;     // as given: messages name it
    std::string m_resolved;   // the file that the rename replaces
    std::string m_temporary;  // empty once renamed, or when writing into a special target
    FileDescriptor m_file;
};

// Writes the bytes to fileName through a ReplacingFile. Throws AppError "Cannot create file
// "<full path>". <reason>" (also for a target that is no regular file under Refuse) or "Stream write error".
void WriteFileText(std::string_view bytes, const std::string& fileName, SpecialTarget special = SpecialTarget::Refuse);

}  // namespace velmora
