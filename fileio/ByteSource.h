// Where the bytes of a search come from: a source read from front to back. A file is one; a
// decompressed stream, an archive member or text converted to UTF-8 are others.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "fileio/FileDescriptor.h"

namespace velmora {

// A file is read to its end, whatever size it reports (files in /proc and /sys report 0 or 4096 and
// hold more or less), but never further than this beyond the size it reported: a file that never
// ends, or keeps growing while it is read, is cut there.
inline constexpr std::size_t ReadBeyondReportedSize = std::size_t{64} << 20;

// The whole content of a regular file as bytes, read to its end (see ReadBeyondReportedSize).
// Throws AppError "Cannot open file ..." naming the full path and the OS reason when it cannot be
// opened, or is not a regular file, and "Cannot read file ..." when a read fails or would block.
std::string ReadFileText(const std::string& path);

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Fills buffer with up to size bytes and returns how many it wrote: fewer than size only when
    // the bytes end. Throws AppError naming the source when they cannot be read.
    virtual size_t Read(char* buffer, size_t size) = 0;

    // How many bytes the source expects to hold, 0 when it cannot tell. Only a hint for the room
    // made at first: the source may end earlier or go on.
    virtual size_t ExpectedSize() const { return 0; }

    // What the source is called in a message: a file's full path.
    virtual std::string Name() const = 0;

    // Whether ReadAfter may be called: the source's bytes can be read at any distance ahead, from
    // several threads at once (a file can, a stream cannot).
    virtual bool ReadsAnywhere() const { return false; }
    // Fills buffer with up to size bytes that lie distance bytes beyond what Read has handed out,
    // without moving on: fewer than size only where the bytes end. Only where ReadsAnywhere; safe
    // from several threads. Throws AppError naming the source when they cannot be read.
    virtual size_t ReadAfter(size_t distance, char* buffer, size_t size) const;
};

// Opens a regular file read-only and tells its reported size. Throws AppError "Cannot open file ..."
// naming the full path and the OS reason when it cannot be opened, or is not a regular file.
FileDescriptor OpenRegularFile(const std::string& path, size_t& size);

// A regular file, opened read-only and read to its end, whatever size it reports, but never
// further than ReadBeyondReportedSize beyond that size; or one part of such a file.
class FileSource final : public ByteSource {
public:
    // Throws AppError "Cannot open file ..." naming the full path and the OS reason when the file
    // cannot be opened, or is not a regular file.
    explicit FileSource(const std::string& path);

    // The bytes of this file from offset to end, or to where the whole file would end when end is
    // SIZE_MAX. Parts are read at their own offsets, so that several threads can read parts of one
    // file at once; this source must stay open while they are read.
    FileSource Part(size_t offset, size_t end) const;

    size_t Read(char* buffer, size_t size) override;
    size_t ExpectedSize() const override { return m_size; }
    std::string Name() const override;
    bool ReadsAnywhere() const override { return true; }
    size_t ReadAfter(size_t distance, char* buffer, size_t size) const override;

    // Reads up to size bytes at offset, fewer only where the file ends, without moving on.
    size_t ReadAt(size_t offset, char* buffer, size_t size) const;

private:
    FileSource(const FileSource& whole, size_t offset, size_t size, size_t unread);

    std::string m_path;
    size_t m_size = 0;    // as reported when opened; set by m_file's opening, so declared before it
    size_t m_unread = 0;  // what may still be read
    size_t m_offset = 0;  // where the next read starts
    FileDescriptor m_file;
    int m_descriptor = -1;     // m_file's, or the whole file's for a part
    size_t m_reportedEnd = 0;  // the size the whole file reported when opened
};

// Reads source to its end into the room that reserve(bytes) makes, keeping the bytes already read
// there, and returns how many it read. The first room holds the expected size and one byte more,
// so that a source that keeps to its size is read in one go and seen to end; one that goes on
// doubles the room.
template <class Reserve>
size_t ReadToEnd(ByteSource& source, Reserve reserve) {
    constexpr size_t kFirstRoom = 4096;
    size_t capacity = std::max(source.ExpectedSize() + 1, kFirstRoom);
    size_t done = 0;
    for (;;) {
        char* data = reserve(capacity);
        done += source.Read(data + done, capacity - done);
        if (done < capacity) {
            return done;
        }
        capacity *= 2;
    }
}

// Every byte of source, to its end. Throws AppError as the source does.
std::string ReadAll(ByteSource& source);

}  // namespace velmora
