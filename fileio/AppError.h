// The one exception type of the program, carrying the exact text the user is shown,
// and the helpers that word the file-system failures.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora {

class AppError : public std::runtime_error {
public:
    explicit AppError(const std::string& message) : std::runtime_error(message) {}
};

// The operating system's description of an error number (strerror), as one line.
std::string SystemErrorText(int errorNumber);

// "Cannot open file "<full path>". <reason>"
std::string FormatCannotOpen(std::string_view path, int errorNumber);

// "Cannot read file "<name>". <reason>": a read of an opened file, or of an archive's member, failed.
// name is shown as it is: a full path, or a member's caption ARCHIVE!/MEMBER.
std::string FormatCannotRead(std::string_view name, std::string_view reason);

// "Not enough memory to search file "<name>"", name shown as it is.
std::string FormatNoMemoryToSearch(std::string_view name);

// "Cannot open folder "<full path>". <reason>"
std::string FormatCannotOpenFolder(std::string_view path, int errorNumber);

}  // namespace velmora
