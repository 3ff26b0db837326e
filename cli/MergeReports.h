// velmora-extract --merge-unique: the unique matches or hosts reports of batches of files, read in
// batch order, merged into the report of one run over all the files.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora::cli {

// Reads each report to its end ("-" is standard input; a FIFO is read as it comes) and writes the
// merged report to outputFile, or to standard output without one. Nothing is written unless every
// report was read whole. Throws AppError naming the report and line of a line that is no report
// line, "Cannot open file ..." for a report that cannot be read, or what WriteFileText throws.
void MergeReports(const std::vector<std::string>& reports, const std::optional<std::string>& outputFile);

}  // namespace velmora::cli
