// Fuzzing of the reading of e-mail messages: whatever bytes a message holds, it gives its text and
// attachments, numbered from 0 in turn, or fails with an AppError.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/MailMessage.h"
#include "fileio/AppError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string text;
    size_t expected = 0;
    try {
        velmora::ReadMailMessage(bytes, "input", &text, [&](size_t index, const std::string& name, std::string_view) {
            if (index != expected++ || name.empty()) {
                std::fprintf(stderr, "attachment %zu named \"%s\" came as number %zu\n", index, name.c_str(),
                             expected - 1);
                std::abort();
            }
            return true;
        });
    } catch (const velmora::AppError&) {
    }
    return 0;
}
