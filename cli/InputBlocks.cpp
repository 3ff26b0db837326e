#include "cli/InputBlocks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/AppError.h"
#include "fileio/Paths.h"

namespace velmora::cli {

InputSource::InputSource(const std::string& source, bool stdinOpen) : m_name(source), m_descriptor(STDIN_FILENO) {
    if (source == "-") {
        if (!stdinOpen) {
            throw AppError(CannotRead(SystemErrorText(EBADF)));
        }
        return;
    }
    m_file = FileDescriptor(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!m_file.IsOpen()) {
        throw AppError(FormatCannotOpen(source, errno));
    }
    m_descriptor = m_file.Get();
}

std::size_t InputSource::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = read(m_descriptor, buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            const int error = errno;
            throw AppError(m_name == "-" ? CannotRead(SystemErrorText(error)) : FormatCannotOpen(m_name, error));
        }
    }
}

std::string InputSource::CannotRead(std::string_view reason) const {
    if (m_name == "-") {
        return "Cannot read standard input. " + std::string(reason);
    }
    return FormatCannotRead(FullPath(m_name), reason);
}

void ReadInputBlocks(const std::string& source, const std::function<void(std::string_view block)>& take) {
    InputSource input(source);
    char block[1 << 16];
    while (const std::size_t got = input.Read(block, sizeof block)) {
        take(std::string_view(block, got));
    }
}

}  // namespace velmora::cli
