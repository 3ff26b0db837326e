#include "core/extraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>

#include "core/AppError.h"
#include "core/FileDescriptor.h"
#include "core/patterns.h"
#include "i18n/UnitMsgs.h"

namespace velmora {

ResultRow NewResultRow(std::string path, std::string pattern) {
    ResultRow row;
    row.path = std::move(path);
    row.pattern = std::move(pattern);
    row.statusText = Messages().msgWaiting;
    return row;
}

std::string ReadFileText(const std::string& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused right after, as every
    // non-regular file is, since reading it could wait or run for ever.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.IsOpen()) {
        throw AppError(FormatCannotOpen(path, errno));
    }
    struct stat info {};
    if (fstat(file.Get(), &info) != 0) {
        throw AppError(FormatCannotOpen(path, errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw AppError(FormatCannotOpen(path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    }
    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = read(file.Get(), text.data() + done, text.size() - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw AppError("Cannot read file \"" + FullPath(path) + "\". " + SystemErrorText(errno));
        }
        if (got == 0) {
            break;  // the file shrank since it was measured: keep what is there
        }
        done += static_cast<size_t>(got);
    }
    text.resize(done);
    return text;
}

uint32_t TickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::string FormatElapsedTime(uint32_t milliseconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2u:%.2u:%.2u:%.2u", milliseconds / 3600000u, milliseconds / 60000u % 60u,
                  milliseconds / 1000u % 60u, milliseconds % 1000u);
    return text;
}

void SearchPendingRow(ResultRow& row) {
    const uint32_t started = TickCount();
    MatchList matches;
    ExtractMatches(ReadFileText(row.path), row.pattern, true, matches);
    // Nothing below can fail, so a row that raised above keeps all its texts.
    row.countText = std::to_string(matches.Size());
    row.matches = std::move(matches);
    row.elapsedText = FormatElapsedTime(TickCount() - started);
    row.statusText = Messages().msgDone;
}

}  // namespace velmora
