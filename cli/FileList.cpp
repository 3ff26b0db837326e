#include "cli/FileList.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fileio/AppError.h"
#include "fileio/Paths.h"

namespace velmora::cli {

namespace {

constexpr std::size_t kReadBlock = std::size_t{1} << 16;

}  // namespace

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

FileListReader::FileListReader(const std::string& source, bool nullSeparated, bool stdinOpen)
    : m_input(source, stdinOpen), m_separator(nullSeparated ? '\0' : '\n') {}

// Reads one block more; false when nothing came because the writer has nothing for now (without
// wait) or the list ended.
bool FileListReader::Fill(bool wait) {
    if (!wait) {
        pollfd ready{m_input.Descriptor(), POLLIN, 0};
        if (poll(&ready, 1, 0) == 0) {
            return false;
        }
    }
    if (m_start > 0) {
        m_buffer.erase(0, m_start);
        m_scanned -= std::min(m_scanned, m_start);
        m_start = 0;
    }
    const std::size_t kept = m_buffer.size();
    m_buffer.resize(kept + kReadBlock);
    std::size_t got = 0;
    try {
        got = m_input.Read(m_buffer.data() + kept, kReadBlock);
    } catch (...) {
        m_buffer.resize(kept);
        throw;
    }
    m_buffer.resize(kept + got);
    m_atEnd = got == 0;
    return got > 0;
}

FileListReader::Result FileListReader::Next(std::string& entry, bool wait) {
    for (;;) {
        const std::size_t end = m_buffer.find(m_separator, std::max(m_start, m_scanned));
        if (end != std::string::npos) {
            entry.assign(m_buffer, m_start, end - m_start);
            m_start = end + 1;
            return Result::Entry;
        }
        m_scanned = m_buffer.size();
        if (m_buffer.size() - m_start > LongestListEntry) {
            throw AppError(
                m_input.CannotRead("An entry is longer than " + std::to_string(LongestListEntry) + " bytes"));
        }
        if (m_atEnd) {
            if (m_start == m_buffer.size()) {
                return Result::End;
            }
            entry.assign(m_buffer, m_start);
            m_start = m_buffer.size();
            return Result::Entry;
        }
        if (!Fill(wait) && !m_atEnd) {
            return Result::WouldBlock;
        }
    }
}

}  // namespace velmora::cli
