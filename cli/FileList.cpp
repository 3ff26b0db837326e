/*
 * Splits a byte stream into entries without loading it whole. Next looks for a separator in the
 * buffer and calls Fill for another block only when it finds none. The offsets m_start and
 * m_scanned carry the position between calls, so an entry may span several blocks and bytes
 * already searched are not searched again.
 */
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

std::string CannotReadStandardInput(int errorNumber) {
    return "Cannot read standard input. " + SystemErrorText(errorNumber);
}

}  // namespace

FileListReader::FileListReader(const std::string& source, bool nullSeparated, bool stdinOpen)
    : m_name(source), m_separator(nullSeparated ? '\0' : '\n'), m_descriptor(STDIN_FILENO) {
    if (source == "-") {
        if (!stdinOpen) {
            throw AppError(CannotReadStandardInput(EBADF));
        }
        // m_file stays empty here, so the reader uses standard input without owning it.
        return;
    }
    m_file = FileDescriptor(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!m_file.IsOpen()) {
        throw AppError(FormatCannotOpen(source, errno));
    }
    m_descriptor = m_file.Get();
}

std::string FileListReader::Failure(int errorNumber) const {
    return m_name == "-" ? CannotReadStandardInput(errorNumber) : FormatCannotOpen(m_name, errorNumber);
}

// Reads one block more; false when nothing came because the writer has nothing for now (without
// wait) or the list ended.
bool FileListReader::Fill(bool wait) {
    if (!wait) {
        pollfd ready{m_descriptor, POLLIN, 0};
        // Zero means nothing is ready. A writer that has closed its end counts as ready, so the
        // read below sees the end.
        if (poll(&ready, 1, 0) == 0) {
            return false;
        }
    }
    // Used bytes are dropped once per block, not per entry. Both offsets shift with them: start 10
    // and scanned 25 become 0 and 15.
    if (m_start > 0) {
        m_buffer.erase(0, m_start);
        m_scanned -= std::min(m_scanned, m_start);
        m_start = 0;
    }
    const std::size_t kept = m_buffer.size();
    m_buffer.resize(kept + kReadBlock);
    ssize_t got = 0;
    do {
        got = read(m_descriptor, m_buffer.data() + kept, kReadBlock);
    } while (got < 0 && errno == EINTR);
    // Saved at once, since the resize may change errno.
    const int error = errno;
    m_buffer.resize(kept + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got < 0) {
        throw AppError(Failure(error));
    }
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
        // Only the unfinished entry counts here, not entries already handed out before it.
        if (m_buffer.size() - m_start > LongestListEntry) {
            throw AppError((m_name == "-" ? std::string("Cannot read standard input")
                                          : "Cannot read file \"" + FullPath(m_name) + "\"") +
                           ". An entry is longer than " + std::to_string(LongestListEntry) + " bytes");
        }
        if (m_atEnd) {
            if (m_start == m_buffer.size()) {
                return Result::End;
            }
            entry.assign(m_buffer, m_start);
            m_start = m_buffer.size();
            return Result::Entry;
        }
        // With wait, a false result can only mean the end, so the loop runs once more to give the
        // last entry or End.
        if (!Fill(wait) && !m_atEnd) {
            return Result::WouldBlock;
        }
    }
}

}  // namespace velmora::cli
