// The rows a file gives at an extract depth, listed and searched as a pass does, for the tests of
// containers and documents.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/extraction.h"
#include "core/patterns.h"
#include "fileio/AppError.h"

namespace velmora::testing {

// One row after its search: its caption and matches, or the failure's message.
struct Searched {
    std::string caption;
    std::vector<std::string> matches;
    std::string error;
    bool operator==(const Searched&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Searched& row) {
    out << "{" << row.caption << ":";
    for (const std::string& match : row.matches) {
        out << " " << match;
    }
    return out << (row.error.empty() ? "" : " error: " + row.error) << "}";
}

// The rows of the file at path, pending, with the http:// pattern.
inline std::vector<ResultRow> ListRows(const std::string& path, int depth, const ContainerLimits& limits = {}) {
    BuildLinkPatterns();
    std::vector<ResultRow> rows;
    ListContainerRows(
        path, depth,
        [&](ContainerRow found) {
            ResultRow row = NewResultRow(found.caption, PatternForSearchType(3, ""));
            row.extractDepth = depth;
            row.member = found.member;
            rows.push_back(std::move(row));
        },
        limits);
    return rows;
}

// Searches one row with reader.
inline Searched SearchRow(ResultRow row, ContainerReader& reader) {
    Searched result{row.path, {}, {}};
    try {
        SearchPendingRow(row, &reader);
        for (const std::string_view match : *row.matches) {
            result.matches.emplace_back(match);
        }
    } catch (const AppError& error) {
        result.error = error.what();
    }
    return result;
}

// Lists a file's rows at depth and searches them in order with one reader, as a pass does.
inline std::vector<Searched> SearchAtDepth(const std::string& path, int depth, const ContainerLimits& limits = {}) {
    std::vector<Searched> searched;
    ContainerReader reader(limits);
    for (ResultRow& row : ListRows(path, depth, limits)) {
        searched.push_back(SearchRow(std::move(row), reader));
    }
    return searched;
}

}  // namespace velmora::testing
