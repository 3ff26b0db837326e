// Differential fuzzing of where a large file may be cut into parts. For any pattern of the plain kind
// a search can be given, the matches of a text must be exactly those of the text up to and including
// a byte that BytesOutsideMatches marks, followed by those of the text after it. Input: a short
// pattern (searched as one capturing group), a byte that picks which of the marked bytes to cut
// after, then the text.
#include <array>
#include <clocale>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "ReferenceMatcher.h"
#include "core/patterns.h"
#include "fileio/AppError.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    fuzzing::FuzzInput input(data, size);
    const std::string pattern = "(" + std::string(input.TakeShortString()) + ")";
    const unsigned pick = input.TakeByte();
    const std::string_view text = input.TakeRest();
    if (!StaysWithinLines(pattern)) {
        return 0;
    }
    const std::array<bool, 256> outside = BytesOutsideMatches(pattern);
    std::vector<size_t> cuts;
    for (size_t i = 0; i < text.size(); ++i) {
        if (outside[static_cast<unsigned char>(text[i])]) {
            cuts.push_back(i + 1);
        }
    }
    if (cuts.empty()) {
        return 0;
    }
    const size_t cut = cuts[pick % cuts.size()];
    MatchList whole;
    MatchList joined;
    try {
        ExtractMatches(text, pattern, true, whole);
        ExtractMatches(text.substr(0, cut), pattern, true, joined);
        ExtractMatches(text.substr(cut), pattern, false, joined);
    } catch (const AppError&) {
        return 0;  // a pattern that does not compile, or one that exhausts the library's limits
    }
    fuzzing::RequireSameMatches(joined, std::vector<std::string_view>(whole.begin(), whole.end()),
                                "the text cut after a byte outside the matches, against the whole text");
    return 0;
}
