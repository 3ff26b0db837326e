/*
 * Turns one result row into JSON lines: a single error object when the search failed, nothing when
 * the row has no matches, otherwise one object per match. The matches are walked once, while the
 * places reader advances in step beside them. Line and column come from that reader, offset and
 * text from the walk, and the context is looked up by match index.
 */
#include "core/HitsReport.h"

#include <optional>

#include "core/JsonLinesReport.h"

namespace velmora {

void HitsPrinter::AppendRow(std::string& out, const ResultRow& row, std::string_view failure, const SpillFn& spill) {
    if (!failure.empty()) {
        out += "{\"path\": ";
        AppendJsonText(out, row.path);
        out += ", \"error\": ";
        AppendJsonText(out, failure);
        out += "}\n";
        return;
    }
    if (!row.matches) {
        return;
    }
    // The path is the same on every line of the row: made once.
    std::string path;
    AppendJsonText(path, row.path);
    // Places count only when there is exactly one per match; otherwise the reader and the walk
    // would fall out of step.
    const bool placed = row.places && row.places->Size() == row.matches->Size();
    std::optional<MatchPlaces::Reader> places;
    if (placed) {
        places.emplace(*row.places);
    }
    size_t index = 0;
    row.matches->ForEachPlaced([&](std::string_view match, uint64_t offset) {
        out += "{\"path\": ";
        out += path;
        if (placed) {
            const LinePlace place = places->Next();
            out += ", \"line\": " + std::to_string(place.line) + ", \"column\": " + std::to_string(place.column);
        } else {
            out += ", \"line\": null, \"column\": null";
        }
        out += ", \"offset\": " + std::to_string(offset) + ", \"text\": ";
        AppendJsonText(out, match);
        out += ", \"before\": ";
        AppendJsonText(out, placed ? row.places->Before(index) : std::string_view{});
        out += ", \"after\": ";
        AppendJsonText(out, placed ? row.places->After(index) : std::string_view{});
        out += "}\n";
        ++index;
        if (spill) {
            // Runs after a line is complete, so out ends with a newline here.
            spill(out);
        }
    });
}

}  // namespace velmora
