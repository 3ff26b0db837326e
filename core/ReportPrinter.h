// What every report format's printer is: it writes a report row by row into a buffer that the caller
// may empty as it goes, so that a report too large to hold is written piece by piece.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/extraction.h"

namespace velmora {

// Called with the text built so far after each match of a row (and each line of a report's end), so
// that a caller writing a report piece by piece can empty it: a row of millions of matches is then
// never held whole. Called with a text other than the report's own (a part of a row made apart, on
// another thread), it puts that text out whole after the report's, and may take its bytes, leaving
// it empty: the part is then handed over rather than copied into the report.
using SpillFn = std::function<void(std::string& text)>;

// Writes one report: its start, then each row as it comes, then its end, each appended to out.
class ReportPrinter {
public:
    virtual ~ReportPrinter() = default;

    // About how many bytes the whole report of rows takes, so that a report built in one text is
    // allocated once; 0 when the printer cannot tell.
    virtual size_t SizeHint(const std::vector<ResultRow>& rows) const {
        (void)rows;
        return 0;
    }

    virtual void AppendStart(std::string& out) { (void)out; }

    // failure is the message of a search that failed on this row, empty otherwise. spill may be empty.
    virtual void AppendRow(std::string& out, const ResultRow& row, std::string_view failure, const SpillFn& spill) = 0;

    virtual void AppendEnd(std::string& out, const SpillFn& spill) {
        (void)out;
        (void)spill;
    }
};

}  // namespace velmora
