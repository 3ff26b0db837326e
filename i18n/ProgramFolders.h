// Where the program keeps its settings and finds its language files, told from the folder of its
// executable. Two layouts:
// - portable: language files lie beside the executable (the build folder, an unpacked folder); the
//   settings file lives beside the executable too;
// - installed: the executable lies in a "bin" folder beside "share/velmora/lang"; the settings file
//   lives in $XDG_CONFIG_HOME/velmora (default ~/.config/velmora).
#pragma once

#include <string>

namespace velmora {

struct ProgramFolders {
    bool installed = false;
    // Where settings.ini lives; in the installed layout it may not exist yet.
    std::string settingsFolder;
    // Where the language files that ship with the program lie.
    std::string languageFolder;
};

// The layout of the program whose executable lies in executableFolder (bytes, absolute). Reads
// XDG_CONFIG_HOME and HOME for the installed layout.
ProgramFolders LocateProgramFolders(const std::string& executableFolder);

// The folder of the running executable, from /proc/self/exe; empty when the system does not say.
std::string ExecutableFolder();

// The language file to read for path: path itself, unless it is a bare file name that names no file
// in the current folder but one in languageFolder, which is then taken.
std::string FindLanguageFile(const std::string& path, const std::string& languageFolder);

// Creates folder and the folders above it that are missing, each readable by its owner only.
// Throws AppError "Cannot create folder ..." when one cannot be made.
void CreateFolders(const std::string& folder);

}  // namespace velmora
