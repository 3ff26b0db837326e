// Fuzzing of the reading of PDF files: whatever bytes a file holds, and however the PDF reader
// program ends on them, its text is read to the end or the reading fails with an AppError, within
// the limit on the text's length.
#include <string>

#include "core/PdfText.h"
#include "fileio/AppError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr std::uint64_t kMostText = std::uint64_t{1} << 20;
    try {
        velmora::PdfTextSource text(std::string(reinterpret_cast<const char*>(data), size), "input", kMostText);
        char block[4096];
        std::uint64_t total = 0;
        for (size_t got; (got = text.Read(block, sizeof block)) > 0;) {
            total += got;
            if (total > kMostText) {
                __builtin_trap();
            }
        }
    } catch (const velmora::AppError&) {
    }
    return 0;
}
