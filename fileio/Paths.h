// Paths as text: made absolute against the current directory, and joined, without asking the file
// system about links.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The path made absolute against the current directory, lexically: "." and ".." segments and
// doubled "/" are resolved as text, symlinks are left alone.
std::string FullPath(std::string_view path);

// name inside folder, with one "/" between them whether or not folder ends in one; an empty folder
// (the current one) gives name alone.
std::string JoinPath(std::string folder, std::string_view name);

}  // namespace velmora
