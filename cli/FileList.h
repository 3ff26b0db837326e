// The paths of a --files-from list: one a line, or each ended by a NUL byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::cli {

// The entries of a list's bytes, split at LF (or at NUL when nullSeparated). The separator ends an
// entry, so a last entry without one still counts and a final one adds no empty entry; every other
// byte, CR included, belongs to the path.
std::vector<std::string> SplitFileList(std::string_view bytes, bool nullSeparated);

// Reads the list named source ("-": standard input) to its end and splits it. Throws AppError
// "Cannot open file "<full path>". <reason>" when it cannot be opened or read.
std::vector<std::string> ReadFileList(const std::string& source, bool nullSeparated);

}  // namespace velmora::cli
