// The error of a wrong command line, shared by the units that read parts of it.
#pragma once

#include <string>

namespace velmora::cli {

// Thrown for a wrong command line; the text is the one-line reason.
struct UsageError {
    std::string reason;
};

}  // namespace velmora::cli
