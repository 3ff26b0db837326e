// Fuzzing of the reading of PDF files: whatever bytes a file holds, its text is read to the end or
// the reading fails with an AppError, within the limit on the text's length.
#include <string>

#include "core/PdfText.h"
#include "fileio/AppError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        velmora::PdfTextSource text(std::string(reinterpret_cast<const char*>(data), size), "input",
                                    std::uint64_t{16} << 20);
        char block[4096];
        while (text.Read(block, sizeof block) == sizeof block) {
        }
    } catch (const velmora::AppError&) {
    }
    return 0;
}
