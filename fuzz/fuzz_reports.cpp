// Fuzzing of the reports: the CSV report of any rows splits, by the usual CSV rules (fields in double
// quotes, a doubled quote for a quote, ";" between fields, CR LF after a record), into exactly the
// rows' paths, counts and matches joined by LF; the text report holds every row's block in order.
// Input: per row a flags byte (bit 0: searched), the path, the count text, a match count and the
// matches.
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "core/reports.h"
#include "tests/cli/CsvReader.h"

using velmora::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    fuzzing::FuzzInput input(data, size);
    std::vector<ResultRow> rows;
    while (!input.Empty()) {
        const unsigned flags = input.TakeByte();
        ResultRow row = NewResultRow(std::string(input.TakeShortString()), "(x)");
        row.countText = std::string(input.TakeShortString());
        if (flags & 1) {
            row.matches.emplace();
            for (unsigned count = input.TakeByte() % 8; count > 0; --count) {
                row.matches->Append(input.TakeShortString());
            }
        }
        rows.push_back(std::move(row));
    }

    const auto read = testing::ReadCsv(BuildCsvReport(rows));
    Require(read.has_value(), "the CSV breaks the usual rules");
    const std::vector<testing::CsvRecord>& records = *read;
    Require(records.size() == rows.size() + 1, "the CSV has not one record per row after the header");
    Require(records[0] == testing::CsvRecord{"File name", "Matches found", "Matches"}, "the CSV header differs");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string joined;
        if (rows[i].matches) {
            for (std::size_t m = 0; m < rows[i].matches->Size(); ++m) {
                joined += (m == 0 ? "" : "\n") + std::string((*rows[i].matches)[m]);
            }
        }
        Require(records[i + 1] == testing::CsvRecord{rows[i].path, rows[i].countText, joined},
                "a CSV record's fields differ");
    }

    // The text report: each row's block in row order, nothing between or after.
    const std::string text = BuildTextReport(rows);
    std::size_t at = 0;
    for (const ResultRow& row : rows) {
        std::string block = "File name: " + row.path + "\r\nMatches found: " + row.countText +
                            "\r\nTime elapsed: " + row.elapsedText + "\r\nStatus: " + row.statusText +
                            "\r\nMatches:\r\n\r\n";
        if (row.matches) {
            for (const std::string_view match : *row.matches) {
                block += std::string(match) + "\r\n";
            }
        }
        block += "-\r\n";
        Require(text.compare(at, block.size(), block) == 0, "a text report block differs");
        at += block.size();
    }
    Require(at == text.size(), "the text report holds more than the rows' blocks");
    return 0;
}
