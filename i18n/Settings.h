// The settings file "settings.ini", which remembers the language file. It lives in the settings
// folder of the program's layout (see ProgramFolders.h): beside the executable, or in the user's
// configuration folder.
#pragma once

#include <optional>
#include <string>

#include "i18n/Language.h"
#include "i18n/NameValueList.h"

namespace velmora {

struct Settings {
    NameValueList list;
    // The file existed but could not be read at start-up: saving must not replace its content.
    bool unreadable = false;
};

// The settings folder (with or without a trailing "/") followed by "settings.ini".
std::string SettingsPath(const std::string& settingsFolder);

// Creates settings if absent, loads the file when one exists, defaults "LanguageFile" to
// "english.lng", and applies that language file, a bare file name missing from the current folder
// being taken from languageFolder when it lies there. Throws AppError when the file exists but cannot
// be read (settings->unreadable is then set, nothing else changes), or when the language file fails.
void LoadSettings(std::optional<Settings>& settings, const std::string& settingsFolder, LanguageTargets* controls,
                  const std::string& languageFolder = {});

// Writes every line with CR LF to the settings file, creating the settings folder when it is missing.
// Does nothing without settings or when the file was unreadable at start-up. Throws AppError
// "Cannot create file ..." (or "... folder ...") when it cannot be written.
void SaveSettings(const std::optional<Settings>& settings, const std::string& settingsFolder);

}  // namespace velmora
