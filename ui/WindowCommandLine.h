// The command line of the window program: --help and --version are answered before any window or
// display is needed; every other argument is a path to search, and an unknown option is refused.
#pragma once

#include <string>
#include <vector>

namespace velmora {

struct WindowCommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    std::vector<std::string> paths;  // as given, bytes unchanged
    std::string error;               // what is wrong, for UsageError
};

// Reads the arguments after the program's name. Qt takes its own options (-platform, -style, ...)
// out of argv when the application is made: call this again then to tell paths from unknown
// options. "--" ends the options: every argument after it is a path, even one that starts with "-";
// "-" alone is a path too.
WindowCommandLine ParseWindowCommandLine(int argc, const char* const argv[]);

// The text --help prints.
std::string WindowUsage();

}  // namespace velmora
