/*
 * Words the file-system failures shown to the user, each naming the file or folder in quotes.
 */
#include "fileio/AppError.h"

#include <cstring>

#include "fileio/Paths.h"

namespace velmora {

std::string SystemErrorText(int errorNumber) {
    // Copied into a string at once, since a later strerror call may overwrite the text it
    // returned.
    return std::strerror(errorNumber);
}

// The error number comes by value, so nothing FullPath does to errno can change the reason.
std::string FormatCannotOpen(std::string_view path, int errorNumber) {
    return "Cannot open file \"" + FullPath(path) + "\". " + SystemErrorText(errorNumber);
}

std::string FormatCannotRead(std::string_view name, std::string_view reason) {
    return "Cannot read file \"" + std::string(name) + "\". " + std::string(reason);
}

std::string FormatNoMemoryToSearch(std::string_view name) {
    return "Not enough memory to search file \"" + std::string(name) + "\"";
}

std::string FormatCannotOpenFolder(std::string_view path, int errorNumber) {
    return "Cannot open folder \"" + FullPath(path) + "\". " + SystemErrorText(errorNumber);
}

}  // namespace velmora
