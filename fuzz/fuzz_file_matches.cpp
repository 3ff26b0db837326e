// Differential fuzzing of the search of a file block by block: for every search type and any block
// size, ExtractFileMatches must collect exactly what ExtractMatches collects from the whole content.
// The file is an in-memory file reached through /proc/self/fd. Input: byte 0 picks the search type
// (its high bit asks for tidy results; numbers are read for the region DE), byte 1 the block size
// (1 to 64 bytes, so that lines cross many blocks), then for the custom types a short custom text;
// the rest is the file's content.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "MemoryFile.h"
#include "core/extraction.h"
#include "core/patterns.h"
#include "fileio/AppError.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    velmora::BuildLinkPatterns();
    velmora::fuzzing::InputFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    fuzzing::FuzzInput input(data, size);
    // The high bit of the type's byte asks for tidy results.
    const uint8_t typeByte = input.TakeByte();
    const int searchType = static_cast<int>(typeByte % SearchTypeCount);
    const SearchChoices choices{typeByte >= 128, "DE"};
    const std::size_t blockBytes = 1 + input.TakeByte() % 64;
    const std::string_view custom = IsCustomSearchType(searchType) ? input.TakeShortString() : std::string_view{};
    const std::string_view content = input.TakeRest();
    const std::string pattern = PatternForSearchType(searchType, custom, choices);

    fuzzing::InputFile().Hold(content);
    MatchList whole;
    ExtractMatches(content, pattern, true, whole);
    MatchList blocks;
    blocks.Append("left over from before");
    ExtractFileMatches(fuzzing::InputFile().Path(), pattern, blocks, blockBytes);
    if (!(blocks == whole)) {
        std::fprintf(stderr, "type %d, blocks of %zu bytes: %zu matches, the whole text gives %zu\n", searchType,
                     blockBytes, blocks.Size(), whole.Size());
        std::abort();
    }
    return 0;
}
