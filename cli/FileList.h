// The paths of a --files-from list: one a line, or each ended by a NUL byte, read as a stream, so
// that a list of any length (or one that never ends) is searched while it is read.
#pragma once

#include <cstddef>
#include <string>

#include "fileio/FileDescriptor.h"

namespace velmora::cli {

// The longest entry a list may hold: far beyond any path a file system can reach, so that a list
// without separators (/dev/zero) ends with a message rather than with all of memory.
inline constexpr std::size_t LongestListEntry = std::size_t{4} << 20;

class FileListReader {
public:
    // Opens the list named source; "-" is standard input, which stdinOpen tells is open. A plain
    // blocking open: a list may well come through a FIFO, such as a shell's <(find ...). Throws
    // AppError "Cannot open file "<full path>". <reason>", or "Cannot read standard input. <reason>".
    FileListReader(const std::string& source, bool nullSeparated, bool stdinOpen = true);

    enum class Result { Entry, WouldBlock, End };

    // Reads the next entry into entry. The separator ends an entry, so a last entry without one
    // still counts and a final one adds no empty entry; every other byte, CR included, belongs to the
    // path. Without wait, gives WouldBlock rather than waiting for the list's writer. Throws AppError
    // "Cannot read file ..." (or standard input) when a read fails or an entry is longer than
    // LongestListEntry.
    Result Next(std::string& entry, bool wait);

private:
    bool Fill(bool wait);
    std::string Failure(int errorNumber) const;

    std::string m_name;  // "-" for standard input
    char m_separator;
    FileDescriptor m_file;
    int m_descriptor;
    std::string m_buffer;  // read and not yet handed out, from m_start on
    std::size_t m_start = 0;
    std::size_t m_scanned = 0;  // m_buffer holds no separator from m_start to here
    bool m_atEnd = false;
};

}  // namespace velmora::cli
