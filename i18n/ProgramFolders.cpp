/*
 * Works out where settings and language files lie and creates the settings folder when it is
 * needed. The folder that ExecutableFolder reads from the system is the kind of input
 * LocateProgramFolders takes to choose a layout. Loading the settings then resolves the language
 * file through FindLanguageFile, and only saving them calls CreateFolders, so choosing a layout
 * leaves the disk unchanged.
 */
#include "i18n/ProgramFolders.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "fileio/AppError.h"
#include "fileio/FileTests.h"
#include "fileio/Paths.h"

namespace velmora {

namespace {

std::string ParentFolder(const std::string& folder) {
    const std::string full = FullPath(folder);
    const size_t slash = full.rfind('/');
    // For "/bin" the slash is at 0 and the cut would give empty text, so the root is returned by
    // name.
    return slash == 0 ? "/" : full.substr(0, slash);
}

std::string LastName(const std::string& folder) {
    const std::string full = FullPath(folder);
    return full.substr(full.rfind('/') + 1);
}

bool HoldsLanguageFiles(const std::string& folder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
    if (!listing) {
        return false;
    }
    constexpr std::string_view extension = ".lng";
    while (const dirent* entry = readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        // The size test rules out a file called just ".lng"; IsFile comes last, so only names that
        // fit are looked up, and a folder named like "x.lng" does not count.
        if (name.size() > extension.size() && name.ends_with(extension) && IsFile(JoinPath(folder, name))) {
            return true;
        }
    }
    return false;
}

// $XDG_CONFIG_HOME when it is an absolute path (a relative one is to be ignored), else ~/.config.
std::string ConfigHome() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        return configHome;
    }
    const char* home = std::getenv("HOME");
    std::string homeFolder = home != nullptr ? home : "";
    // An empty HOME counts as unset: the user database is asked next, and "/" is the last resort.
    if (homeFolder.empty()) {
        if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
            homeFolder = user->pw_dir;
        }
    }
    return JoinPath(homeFolder.empty() ? "/" : homeFolder, ".config");
}

}  // namespace

ProgramFolders LocateProgramFolders(const std::string& executableFolder) {
    const std::string installedLanguages = JoinPath(ParentFolder(executableFolder), "share/velmora/lang");
    // Language files beside the executable win even in a "bin" folder. Without them, "/usr/bin"
    // counts as installed only if "/usr/share/velmora/lang" is a folder.
    if (!HoldsLanguageFiles(executableFolder) && LastName(executableFolder) == "bin" && IsFolder(installedLanguages)) {
        return {true, JoinPath(ConfigHome(), "velmora"), installedLanguages};
    }
    return {false, executableFolder, executableFolder};
}

std::string ExecutableFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        // readlink cuts a long path without an error, so a completely filled buffer may hold only
        // part of it and the read is repeated with twice the room.
        if (static_cast<size_t>(length) < buffer.size()) {
            return ParentFolder(std::string(buffer.data(), static_cast<size_t>(length)));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string FindLanguageFile(const std::string& path, const std::string& languageFolder) {
    const bool bareName = !path.empty() && path.find('/') == std::string::npos && path != "." && path != "..";
    if (!bareName || languageFolder.empty() || IsFile(path)) {
        return path;
    }
    const std::string shipped = JoinPath(languageFolder, path);
    // When neither place has the file, path comes back unchanged, and ApplyLanguage then leaves
    // the texts as they are.
    return IsFile(shipped) ? shipped : path;
}

void CreateFolders(const std::string& folder) {
    const std::string full = FullPath(folder);
    if (IsFolder(full)) {
        return;
    }
    // Each folder from the top down; those that exist already answer EEXIST.
    size_t slash = 0;
    do {
        // Searching from slash + 1 skips the leading "/": "/a/b" gives "/a", then, with no slash
        // left, the whole path as the last step.
        slash = full.find('/', slash + 1);
        const std::string step = full.substr(0, slash);
        if (mkdir(step.c_str(), 0700) != 0 && errno != EEXIST) {
            throw AppError("Cannot create folder \"" + step + "\". " + SystemErrorText(errno));
        }
    } while (slash != std::string::npos);
}

}  // namespace velmora
