// Differential fuzzing of the search that looks for the next possible first byte itself before it
// runs the pattern: it must find exactly what the plain search finds, texts and offsets.
// Input: byte 0 picks the search type, or one past the last type for a pattern of the fuzzer's own;
// for the custom types and that one, byte 1 gives the length of the text or pattern that follows;
// the rest is the text searched.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "core/patterns.h"
#include "fileio/AppError.h"

namespace {

using Matches = std::vector<std::pair<std::string, uint64_t>>;

// The matches of one way of searching, or nothing when the pattern is refused or the library fails.
std::optional<Matches> Search(std::string_view text, const std::string& pattern, bool scanStartBytes) {
    velmora::SetStartScanAllowed(scanStartBytes);
    velmora::MatchList list;
    try {
        velmora::ExtractMatches(text, pattern, true, list);
    } catch (const velmora::AppError&) {
        return std::nullopt;
    }
    Matches matches;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        matches.emplace_back(std::string(list[i]), list.Offset(i));
    }
    return matches;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    velmora::BuildLinkPatterns();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    fuzzing::FuzzInput input(data, size);
    const int choice = static_cast<int>(input.TakeByte() % (SearchTypeCount + 1));
    const bool ownPattern = choice == SearchTypeCount;
    const std::string_view custom =
        ownPattern || IsCustomSearchType(choice) ? input.TakeShortString() : std::string_view{};
    const std::string pattern = ownPattern ? "(" + std::string(custom) + ")" : PatternForSearchType(choice, custom);
    const std::string_view text = input.TakeRest();
    const std::optional<Matches> scanned = Search(text, pattern, true);
    const std::optional<Matches> plain = Search(text, pattern, false);
    // Every pattern of a search type compiles and stays within the library's limits.
    fuzzing::Require(ownPattern || (scanned && plain), "the search of a search type failed");
    fuzzing::Require(!scanned || !plain || *scanned == *plain, "the start byte scan found other matches");
    return 0;
}
