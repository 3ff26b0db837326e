// Differential fuzzing of ExtractMatches: every search type against the plain reference matcher.
// Input: byte 0 picks the search type; for the two custom types byte 1 gives the length of the custom
// text that follows; the rest is the text searched.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ReferenceMatcher.h"
#include "core/patterns.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    velmora::BuildLinkPatterns();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.empty()) {
        return 0;
    }
    const int searchType = static_cast<unsigned char>(input[0]) % SearchTypeCount;
    input.remove_prefix(1);
    std::string_view custom;
    if (searchType >= LinkPatternCount && !input.empty()) {
        const std::size_t length = static_cast<unsigned char>(input[0]) % input.size();
        custom = input.substr(1, length);
        input.remove_prefix(1 + custom.size());
    }
    MatchList matches;
    ExtractMatches(input, PatternForSearchType(searchType, custom), true, matches);
    const std::string_view literal = searchType < 9 ? SearchTypeTexts()[searchType] : custom;
    fuzzing::RequireSameMatches(matches, fuzzing::CollectReferenceForType(input, searchType, literal),
                                SearchTypeTexts()[searchType]);
    return 0;
}
