/*
 * Renders rows as the text report or as semicolon-separated CSV. Both printers' AppendRow only
 * forwards to the free Append functions, which hold the layout. Since spill may empty the buffer
 * after any match, in the middle of a block or record, nothing here looks back at what out already
 * holds.
 */
#include "core/TextCsvReport.h"

namespace velmora {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

void AppendLine(std::string& out, std::string_view label, std::string_view value) {
    out += label;
    out += value;
    out += kLineEnd;
}

// Two bytes beside each match are the CR LF of the text report; the CSV record needs only one LF
// between matches, so there the figure runs high.
size_t MatchBytes(const ResultRow& row) {
    return row.matches ? row.matches->TotalBytes() + 2 * row.matches->Size() : 0;
}

}  // namespace

// A quote inside a value is doubled, so that a file name or a match holding one cannot end its
// field early and shift the record's fields.
void AppendCsvValue(std::string& out, std::string_view value) {
    // Each pass copies through the quote, adds the second one and drops that part, so a quote is
    // not found twice: a"b writes a"" first, and b is left for the append after the loop.
    for (size_t quote = value.find('"'); quote != std::string_view::npos; quote = value.find('"')) {
        out.append(value.substr(0, quote + 1));
        out += '"';
        value.remove_prefix(quote + 1);
    }
    out.append(value);
}

void AppendRowHeading(std::string& out, const ResultRow& row) {
    AppendLine(out, "File name: ", row.path);
    AppendLine(out, "Matches found: ", row.countText);
    AppendLine(out, "Time elapsed: ", row.elapsedText);
    AppendLine(out, "Status: ", row.statusText);
}

void AppendTextReportBlock(std::string& out, const ResultRow& row, const SpillFn& spill) {
    AppendRowHeading(out, row);
    out += "Matches:";
    out += kLineEnd;
    out += kLineEnd;
    // A row without matches still gets its heading and the closing "-".
    if (row.matches) {
        for (const std::string_view match : *row.matches) {
            out += match;
            out += kLineEnd;
            if (spill) {
                spill(out);
            }
        }
    }
    out += '-';
    out += kLineEnd;
}

void AppendCsvRecord(std::string& out, const ResultRow& row, const SpillFn& spill) {
    out += '"';
    AppendCsvValue(out, row.path);
    out += "\";\"";
    AppendCsvValue(out, row.countText);
    out += "\";\"";
    if (row.matches) {
        bool first = true;
        for (const std::string_view match : *row.matches) {
            // The LF goes before every match but the first, so none trails inside the field. The
            // flag decides this, as out may have been emptied since the last match.
            if (!first) {
                out += '\n';
            }
            first = false;
            AppendCsvValue(out, match);
            if (spill) {
                spill(out);
            }
        }
    }
    out += '"';
    out += kLineEnd;
}

size_t TextReportPrinter::SizeHint(const std::vector<ResultRow>& rows) const {
    size_t size = 0;
    for (const ResultRow& row : rows) {
        // An estimate to reserve by: the string still grows when the count and elapsed texts or
        // the labels need more.
        size += 64 + row.path.size() + row.statusText.size() + MatchBytes(row);
    }
    return size;
}

void TextReportPrinter::AppendRow(std::string& out, const ResultRow& row, std::string_view, const SpillFn& spill) {
    AppendTextReportBlock(out, row, spill);
}

size_t CsvReportPrinter::SizeHint(const std::vector<ResultRow>& rows) const {
    size_t size = CsvReportHeader.size();
    for (const ResultRow& row : rows) {
        // Quotes, semicolons and CR LF take 10 of the 16 bytes, which leaves 6 for the count;
        // doubled quotes are not counted.
        size += 16 + row.path.size() + MatchBytes(row);
    }
    return size;
}

void CsvReportPrinter::AppendStart(std::string& out) {
    if (m_header) {
        out += CsvReportHeader;
    }
}

void CsvReportPrinter::AppendRow(std::string& out, const ResultRow& row, std::string_view, const SpillFn& spill) {
    AppendCsvRecord(out, row, spill);
}

}  // namespace velmora
