// The merge of unique matches or hosts reports of batches of files into the report of one run over
// all of them: since batches split the files, each text's occurrences and files add up, and its
// first occurrence is in the first batch that holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/DistinctTextCounts.h"
#include "core/ReportPrinter.h"

namespace velmora {

// One line of a unique matches or hosts report.
struct CountedLine {
    std::uint64_t occurrences = 0;
    std::uint64_t files = 0;
    std::string_view text;
};

// Reads one report line given without its LF: a whole decimal number, TAB, another, TAB, then the
// text, which may hold TABs. Empty when the line is not of that form, a number does not fit in 64
// bits, or the counts are none a report writes (no occurrence, or more files than occurrences).
std::optional<CountedLine> ParseCountedLine(std::string_view line);

// Reads reports in batch order, each in pieces of any size, and sums them.
class CountedReportMerger {
public:
    // Starts the next report. name is how messages call it: a quoted file name, "standard input".
    void BeginReport(std::string name);

    // Reads the next bytes of the report; a line may go on in the next piece. Throws AppError
    // "Cannot merge <name>, line <n>: <reason>" for a line that is no report line, or whose counts
    // summed with those before no longer fit in 64 bits.
    void Feed(std::string_view bytes);

    // Ends the report. Throws AppError as Feed does when its last line has no line end: a report that
    // was cut short would otherwise count a cut text as a text of its own.
    void EndReport();

    // The merged report, offered to spill (when given) after each line.
    void AppendReport(std::string& out, const SpillFn& spill) const { m_counts.AppendLines(out, spill); }

private:
    void TakeLine(std::string_view line);
    [[noreturn]] void Refuse(std::string_view reason) const;

    DistinctTextCounts m_counts;
    std::string m_name;
    std::string m_partial;  // the start of a line whose end is still to come
    std::uint64_t m_line = 0;
};

}  // namespace velmora
