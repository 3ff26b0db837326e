// Fuzzing of the splitting of mailboxes: whatever bytes a mailbox holds, its messages come one by
// one, none longer than the limit, together no longer than the mailbox.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Mailbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr std::uint64_t kMost = 4096;
    velmora::StringSource source(std::string(reinterpret_cast<const char*>(data), size), "input");
    velmora::MailboxReader mailbox(source, kMost);
    std::string message;
    bool tooLong = false;
    size_t total = 0;
    size_t count = 0;
    while (mailbox.Next(message, count % 2 == 0, tooLong)) {
        total += message.size();
        if (message.size() > kMost || (tooLong && !message.empty()) || total > size || ++count > size + 1) {
            std::fprintf(stderr, "message %zu of %zu bytes, %zu in all of %zu\n", count, message.size(), total, size);
            std::abort();
        }
    }
    return 0;
}
