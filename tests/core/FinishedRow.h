// A result row as a finished search leaves it, for the tests of the reports.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/extraction.h"

namespace velmora::testing {

inline ResultRow FinishedRow(const std::string& path, std::initializer_list<std::string_view> matches,
                             const std::string& elapsed = "00:00:00:16") {
    ResultRow row = NewResultRow(path, "(x)");
    row.matches.emplace();
    for (const std::string_view match : matches) {
        row.matches->Append(match);
    }
    row.countText = std::to_string(matches.size());
    row.elapsedText = elapsed;
    row.statusText = "Done.";
    return row;
}

}  // namespace velmora::testing
