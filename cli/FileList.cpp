#include "cli/FileList.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/AppError.h"
#include "fileio/FileDescriptor.h"

namespace velmora::cli {

namespace {

// Reads a descriptor to its end; a pipe or a terminal ends when its writer closes it.
std::string ReadToEnd(int descriptor, const std::string& name) {
    std::string bytes;
    char block[1 << 16];
    for (;;) {
        const ssize_t got = read(descriptor, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw AppError(FormatCannotOpen(name, errno));
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(block, static_cast<size_t>(got));
    }
}

}  // namespace

std::vector<std::string> SplitFileList(std::string_view bytes, bool nullSeparated) {
    const char separator = nullSeparated ? '\0' : '\n';
    std::vector<std::string> paths;
    while (!bytes.empty()) {
        const size_t end = bytes.find(separator);
        paths.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return paths;
}

std::vector<std::string> ReadFileList(const std::string& source, bool nullSeparated) {
    if (source == "-") {
        return SplitFileList(ReadToEnd(STDIN_FILENO, "-"), nullSeparated);
    }
    // A plain blocking open: a list may well come through a FIFO, such as a shell's <(find ...).
    const FileDescriptor file(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) {
        throw AppError(FormatCannotOpen(source, errno));
    }
    return SplitFileList(ReadToEnd(file.Get(), source), nullSeparated);
}

}  // namespace velmora::cli
