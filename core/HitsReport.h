// The hits report: one JSON object per match and line, {"path", "line", "column", "offset", "text",
// "before", "after"}, the last two the bytes around the match on its line; a row whose search failed
// gives {"path", "error"}. Texts are written as the JSON Lines report writes them, byte-safe.
#pragma once

#include <string>
#include <string_view>

#include "core/ReportPrinter.h"

namespace velmora {

// Needs rows searched with MatchDetail::PlacesAndContext; a row without places gives line and column
// null and empty context.
class HitsPrinter final : public ReportPrinter {
public:
    void AppendRow(std::string& out, const ResultRow& row, std::string_view failure, const SpillFn& spill) override;
};

}  // namespace velmora
