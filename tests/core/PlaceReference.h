// Where a match stands, worked out byte by byte from the whole text: the reference that the places
// recorded while searching are checked against.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/MatchList.h"
#include "core/MatchPlaces.h"

namespace velmora::testing {

struct ReferencePlace {
    uint64_t line = 1;
    uint64_t column = 1;
    std::string before;
    std::string after;
    bool operator==(const ReferencePlace&) const = default;
};

inline void PrintTo(const ReferencePlace& place, std::ostream* out) {
    *out << place.line << ":" << place.column << " [" << place.before << "|" << place.after << "]";
}

// Line 1 + the LF bytes before offset; column 1 + the bytes since the last LF; the context up to 80
// bytes on each side, never across an LF.
inline ReferencePlace PlaceInText(std::string_view text, size_t offset, size_t length) {
    ReferencePlace place;
    size_t lineStart = 0;
    for (size_t at = 0; at < offset; ++at) {
        if (text[at] == '\n') {
            ++place.line;
            lineStart = at + 1;
        }
    }
    place.column = offset - lineStart + 1;
    const size_t from = std::max(lineStart, offset >= 80 ? offset - 80 : 0);
    place.before = std::string(text.substr(from, offset - from));
    const size_t end = std::min(offset + length, text.size());
    for (size_t at = end; at < text.size() && at < end + 80 && text[at] != '\n'; ++at) {
        place.after += text[at];
    }
    return place;
}

inline std::vector<uint64_t> Offsets(const MatchList& list) {
    std::vector<uint64_t> offsets;
    list.ForEachPlaced([&offsets](std::string_view, uint64_t offset) { offsets.push_back(offset); });
    return offsets;
}

// The reference places of the matches of list in text, checked to stand at their offsets.
inline std::vector<ReferencePlace> ReferencePlaces(std::string_view text, const MatchList& list) {
    std::vector<ReferencePlace> places;
    list.ForEachPlaced([&](std::string_view match, uint64_t offset) {
        places.push_back(text.substr(offset, match.size()) == match ? PlaceInText(text, offset, match.size())
                                                                    : ReferencePlace{0, 0, "not at its offset", ""});
    });
    return places;
}

inline std::vector<ReferencePlace> RecordedPlaces(const MatchPlaces& recorded) {
    std::vector<ReferencePlace> places;
    for (size_t index = 0; index < recorded.Size(); ++index) {
        const LinePlace place = recorded.Place(index);
        places.push_back(
            {place.line, place.column, std::string(recorded.Before(index)), std::string(recorded.After(index))});
    }
    return places;
}

// Without context, the reference's context is left out.
inline std::vector<ReferencePlace> WithoutContext(std::vector<ReferencePlace> places) {
    for (ReferencePlace& place : places) {
        place.before.clear();
        place.after.clear();
    }
    return places;
}

}  // namespace velmora::testing
