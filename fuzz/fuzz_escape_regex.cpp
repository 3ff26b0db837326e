// Fuzzing of EscapeRegExText: any text, made into a custom search, must match itself exactly where it
// stands and then behave as the plain caseless literal it is. Input: byte 0 gives the length of the
// custom text that follows; the rest is searched after a copy of the custom text.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ReferenceMatcher.h"
#include "core/patterns.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.empty()) {
        return 0;
    }
    const std::size_t length = static_cast<unsigned char>(input[0]);
    const std::string_view custom = input.substr(1, length);
    const std::string_view rest = input.substr(1 + custom.size());

    const std::string pattern = PatternForSearchType(12, custom);
    const std::string text = std::string(custom) + std::string(rest);
    MatchList matches;
    ExtractMatches(text, pattern, true, matches);
    // The reference puts the custom text first: it always matches itself at offset 0.
    fuzzing::RequireSameMatches(matches, fuzzing::CollectReference(text, fuzzing::MatchLiteral, custom), "custom text");
    return 0;
}
