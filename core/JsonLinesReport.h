// The JSON Lines report: one JSON object per row and line, {"path", "count", "elapsed", "elapsed_ms",
// "status", "error" (failed rows only), "matches"}. A text that is valid UTF-8 is a JSON string; any
// other is {"bytes": "<base64>"}, so that no byte of a path or match is ever lost or replaced.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/ReportPrinter.h"

namespace velmora {

// Whether text is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// text as a JSON value: a string when it is valid UTF-8, otherwise {"bytes": "<base64 of text>"}.
void AppendJsonText(std::string& out, std::string_view text);

// The milliseconds of an elapsed time text "HH:MM:SS" or "HH:MM:SS:mmm"; nothing for any other text.
std::optional<unsigned long long> ElapsedMilliseconds(std::string_view text);

class JsonLinesPrinter final : public ReportPrinter {
public:
    void AppendRow(std::string& out, const ResultRow& row, std::string_view failure, const SpillFn& spill) override;
};

}  // namespace velmora
