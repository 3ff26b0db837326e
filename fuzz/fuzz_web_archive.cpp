// Fuzzing of the reading of web archives: whatever bytes an archive holds, its records come one by
// one, each block within the limit, and each payload is decoded within the limits or fails with an
// AppError.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/WebArchive.h"
#include "fileio/AppError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const velmora::ContainerLimits limits{std::uint64_t{1} << 20, std::uint64_t{4} << 20, std::uint64_t{64} << 10, 100};
    velmora::StringSource source(std::string(reinterpret_cast<const char*>(data), size), "input");
    velmora::WarcReader archive(source, "input", limits.memberBytes);
    velmora::WarcRecord record;
    try {
        while (archive.Next(record, true)) {
            if (record.block.size() > size) {
                std::fprintf(stderr, "a block of %zu bytes from %zu\n", record.block.size(), size);
                std::abort();
            }
            try {
                if (velmora::RecordPayload(record, "input", limits).size() > limits.memberBytes) {
                    std::abort();
                }
            } catch (const velmora::AppError&) {
            }
        }
    } catch (const velmora::AppError&) {
    }
    return 0;
}
