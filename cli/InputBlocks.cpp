/*
 * Passes an input on in blocks of at most 64 KiB, with one read loop for standard input and opened
 * files.
 */
#include "cli/InputBlocks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/AppError.h"
#include "fileio/FileDescriptor.h"

namespace velmora::cli {

namespace {

void ReadBlocks(int descriptor, const std::string& name, const std::function<void(std::string_view)>& take) {
    char block[1 << 16];
    for (;;) {
        const ssize_t got = read(descriptor, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            // A signal interrupted the read before any data came, so it is simply tried again.
            continue;
        }
        if (got < 0) {
            throw AppError(FormatCannotOpen(name, errno));
        }
        if (got == 0) {
            return;
        }
        // The view points into a buffer that the next read overwrites, so take must copy whatever
        // it keeps. An empty input never reaches this call.
        take(std::string_view(block, static_cast<size_t>(got)));
    }
}

}  // namespace

void ReadInputBlocks(const std::string& source, const std::function<void(std::string_view block)>& take) {
    if (source == "-") {
        ReadBlocks(STDIN_FILENO, source, take);
        return;
    }
    // A plain blocking open: an input may well come through a FIFO, such as a shell's <(find ...).
    const FileDescriptor file(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) {
        throw AppError(FormatCannotOpen(source, errno));
    }
    ReadBlocks(file.Get(), source, take);
}

}  // namespace velmora::cli
