/*
 * Translates verdicts to their words and back through one table indexed by the enum's value.
 */
#include "check/LinkVerdict.h"

#include <array>

namespace velmora {

namespace {

// The order must follow Verdict: Broken is 2 and reads kNames[2], "broken". A new verdict needs
// its word here and a larger VerdictCount.
constexpr std::array<std::string_view, VerdictCount> kNames = {"ok",      "redirected", "broken", "blocked",
                                                               "timeout", "error",      "skipped"};

}  // namespace

std::string_view VerdictName(Verdict verdict) {
    return kNames[static_cast<size_t>(verdict)];
}

std::optional<Verdict> VerdictFromName(std::string_view name) {
    for (size_t index = 0; index < kNames.size(); ++index) {
        if (kNames[index] == name) {
            return static_cast<Verdict>(index);
        }
    }
    return std::nullopt;
}

}  // namespace velmora
