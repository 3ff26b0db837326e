// Differential fuzzing of ExtractMatches: every search type against the plain reference matcher.
// Input: byte 0 picks the search type; for the two custom types byte 1 gives the length of the custom
// text that follows; the rest is the text searched.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "ReferenceMatcher.h"
#include "core/patterns.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    velmora::BuildLinkPatterns();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    fuzzing::FuzzInput input(data, size);
    const int searchType = static_cast<int>(input.TakeByte() % FirstRefinedSearchType);
    const std::string_view custom = IsCustomSearchType(searchType) ? input.TakeShortString() : std::string_view{};
    const std::string_view text = input.TakeRest();
    MatchList matches;
    ExtractMatches(text, PatternForSearchType(searchType, custom), true, matches);
    fuzzing::RequireSameMatches(matches, fuzzing::CollectReferenceForType(text, searchType, custom),
                                SearchTypeTexts()[searchType]);
    return 0;
}
