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

// The path made absolute against the current directory, lexically: "." and ".." segments and
// doubled "/" are resolved as text, symlinks are left alone.
std::string FullPath(std::string_view path);

// "Cannot open file "<full path>". <reason>"
std::string FormatCannotOpen(std::string_view path, int errorNumber);

// "Cannot open folder "<full path>". <reason>"
std::string FormatCannotOpenFolder(std::string_view path, int errorNumber);

}  // namespace velmora
