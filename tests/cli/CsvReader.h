// Reads CSV text by the usual rules: a field in double quotes holds anything, a doubled quote standing
// for one; a field without quotes runs to the next ";" or CR LF and holds no quote; CR LF ends a
// record. Shared by the hostile-input tests and the report fuzz target.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::testing {

using CsvRecord = std::vector<std::string>;

// The records, or no value when the text breaks the rules (an unclosed quote, text after a closing
// quote, a quote inside an unquoted field, a last record without CR LF).
inline std::optional<std::vector<CsvRecord>> ReadCsv(std::string_view csv) {
    std::vector<CsvRecord> records;
    std::size_t at = 0;
    while (at < csv.size()) {
        CsvRecord record;
        for (;;) {
            std::string field;
            if (at < csv.size() && csv[at] == '"') {
                for (++at;; ++at) {
                    if (at == csv.size()) {
                        return std::nullopt;
                    }
                    if (csv[at] != '"') {
                        field += csv[at];
                    } else if (at + 1 < csv.size() && csv[at + 1] == '"') {
                        field += '"';
                        ++at;
                    } else {
                        break;
                    }
                }
                ++at;
            } else {
                while (at < csv.size() && csv[at] != ';' && csv.substr(at, 2) != "\r\n") {
                    if (csv[at] == '"') {
                        return std::nullopt;
                    }
                    field += csv[at++];
                }
            }
            record.push_back(std::move(field));
            if (csv.substr(at, 1) == ";") {
                ++at;
                continue;
            }
            if (csv.substr(at, 2) != "\r\n") {
                return std::nullopt;
            }
            at += 2;
            break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace velmora::testing
