#include "fileio/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "fileio/AppError.h"
#include "fileio/LongPath.h"
#include "fileio/Paths.h"

namespace velmora {

// How large a file must be before the kernel is told it is read front to back: for a smaller one
// the advice costs more than its read-ahead gains.
constexpr size_t kSequentialAdviceBytes = size_t{256} << 10;

// O_NONBLOCK keeps a FIFO from blocking the open; it is refused right after, as every non-regular
// file is, since reading it could wait or run for ever.
FileDescriptor OpenRegularFile(const std::string& path, size_t& size) {
    FileDescriptor file(OpenPath(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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
    size = info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
    return file;
}

FileSource::FileSource(const std::string& path) : m_path(path), m_file(OpenRegularFile(path, m_size)) {
    m_descriptor = m_file.Get();
    m_reportedEnd = m_size;
    m_unread = m_size > SIZE_MAX - ReadBeyondReportedSize ? SIZE_MAX : m_size + ReadBeyondReportedSize;
    if (m_size > kSequentialAdviceBytes) {
        posix_fadvise(m_descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
}

FileSource::FileSource(const FileSource& whole, size_t offset, size_t size, size_t unread)
    : m_path(whole.m_path),
      m_size(size),
      m_unread(unread),
      m_offset(offset),
      m_descriptor(whole.m_descriptor),
      m_reportedEnd(whole.m_reportedEnd) {}

FileSource FileSource::Part(size_t offset, size_t end) const {
    const size_t wholeEnd = m_unread > SIZE_MAX - m_offset ? SIZE_MAX : m_offset + m_unread;
    end = std::min(end, wholeEnd);
    const size_t unread = end > offset ? end - offset : 0;
    return FileSource(*this, offset, std::min(unread, m_size > offset ? m_size - offset : 0), unread);
}

size_t FileSource::ReadAt(size_t offset, char* buffer, size_t size) const {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(m_descriptor, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw AppError(FormatCannotRead(Name(), SystemErrorText(errno)));
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
        // A regular file reads short only at its end: once past the size it reported, a further
        // read to see the end costs a system call per file. Files that report no size (in /proc)
        // or too large a one (in /sys) read short anywhere and are read on until nothing comes.
        if (done < size && m_reportedEnd > 0 && offset + done >= m_reportedEnd) {
            break;
        }
    }
    return done;
}

size_t FileSource::Read(char* buffer, size_t size) {
    const size_t done = ReadAfter(0, buffer, size);
    m_offset += done;
    m_unread -= done;
    return done;
}

size_t FileSource::ReadAfter(size_t distance, char* buffer, size_t size) const {
    if (distance >= m_unread) {
        return 0;
    }
    return ReadAt(m_offset + distance, buffer, std::min(size, m_unread - distance));
}

std::string FileSource::Name() const {
    return FullPath(m_path);
}

size_t ByteSource::ReadAfter(size_t, char*, size_t) const {
    throw std::logic_error("a stream is read in order");
}

std::string ReadAll(ByteSource& source) {
    std::string text;
    text.resize(ReadToEnd(source, [&text](size_t bytes) {
        text.resize(bytes);
        return text.data();
    }));
    return text;
}

std::string ReadFileText(const std::string& path) {
    FileSource file(path);
    return ReadAll(file);
}

}  // namespace velmora
