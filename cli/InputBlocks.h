// Reading a named input of the tool: a file, a FIFO such as a shell's <(...), or standard input.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "fileio/FileDescriptor.h"

namespace velmora::cli {

// One named input, opened for reading; "-" is standard input.
class InputSource {
public:
    // Opens source with a plain blocking open: an input may well come through a FIFO, such as a
    // shell's <(find ...). stdinOpen tells whether standard input is open. Throws AppError
    // "Cannot open file "<full path>". <reason>", or "Cannot read standard input. <reason>".
    explicit InputSource(const std::string& source, bool stdinOpen = true);

    // Reads at most size bytes into buffer; 0 at the end. A pipe or a terminal ends when its writer
    // closes it. Throws AppError "Cannot open file "<full path>". <reason>" (or standard input) when
    // the read fails.
    std::size_t Read(char* buffer, std::size_t size);

    int Descriptor() const { return m_descriptor; }

    // "Cannot read file "<full path>". <reason>", or "Cannot read standard input. <reason>".
    std::string CannotRead(std::string_view reason) const;

private:
    std::string m_name;  // "-" for standard input
    FileDescriptor m_file;
    int m_descriptor;
};

// Reads source ("-": standard input) to its end, handing each block to take as it comes, so that an
// input need never be held whole. Throws AppError as InputSource does, and what take throws.
void ReadInputBlocks(const std::string& source, const std::function<void(std::string_view block)>& take);

}  // namespace velmora::cli
