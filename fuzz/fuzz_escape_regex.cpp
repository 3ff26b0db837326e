// Fuzzing of EscapeRegExText: any text, made into a custom search, must match itself exactly where it
// stands and then behave as the plain caseless literal it is. Input: byte 0 gives the length of the
// custom text that follows; the rest is searched after a copy of the custom text.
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    fuzzing::FuzzInput input(data, size);
    const std::string_view custom = input.TakeShortString();
    const std::string_view rest = input.TakeRest();

    const std::string pattern = PatternForSearchType(12, custom);
    const std::string text = std::string(custom) + std::string(rest);
    MatchList matches;
    ExtractMatches(text, pattern, true, matches);
    // The reference puts the custom text first: it always matches itself at offset 0.
    fuzzing::RequireSameMatches(matches, fuzzing::CollectReference(text, fuzzing::MatchLiteral, custom), "custom text");
    return 0;
}
