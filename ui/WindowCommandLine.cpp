/*
 * Sorts the arguments in one pass into paths, an immediate answer or a remembered error, and
 * builds the help text. It prints nothing and keeps no state between calls, so a second parse of a
 * shortened argv starts afresh.
 */
#include "ui/WindowCommandLine.h"

#include <string_view>

namespace velmora {

WindowCommandLine ParseWindowCommandLine(int argc, const char* const argv[]) {
    WindowCommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // The empty check must come before front(), which is undefined on an empty view; an empty
        // argument therefore counts as a path.
        if (optionsEnded || argument == "-" || argument.empty() || argument.front() != '-') {
            line.paths.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // Drops the paths and any error gathered so far: "a -x --help" gives Help with both
            // empty.
            return {WindowCommandLine::Action::Help, {}, {}};
        } else if (argument == "--version") {
            return {WindowCommandLine::Action::Version, {}, {}};
        } else if (line.action == WindowCommandLine::Action::Run) {
            // The first unknown option is named; --help and --version after it still answer.
            line.action = WindowCommandLine::Action::UsageError;
            // Later unknown options leave this text alone, since action is no longer Run, while
            // paths are still collected.
            line.error = "unknown option \"" + std::string(argument) + "\"";
        }
    }
    return line;
}

std::string WindowUsage() {
    return "Usage: velmora [OPTION]... [--] [PATH]...\n"
           "The window of Velmora Link Extractor: finds links, phone numbers and texts in files and folders.\n"
           "Each PATH, a file or a folder, is searched after start-up as if it had been dropped on the\n"
           "window, under the search type of the New Search dialog.\n"
           "\n"
           "      --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "      --         every argument after it is a PATH, even one that starts with \"-\"\n"
           "\n"
           "Qt's own options (-platform NAME, -style NAME, ...) are taken as well.\n"
           "Exit status: 0 when the window was closed, 2 for an unknown option.\n";
}

}  // namespace velmora
