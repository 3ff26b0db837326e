// The settings file "settings.ini" beside the executable, which remembers the language file.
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

// The executable's folder (with or without a trailing "/") followed by "settings.ini".
std::string SettingsPath(const std::string& executableFolder);

// Creates settings if absent, loads the file when one exists, defaults "LanguageFile" to
// "english.lng", and applies that language file. Throws AppError when the file exists but cannot be
// read (settings->unreadable is then set, nothing else changes), or when the language file fails.
void LoadSettings(std::optional<Settings>& settings, const std::string& executableFolder, LanguageTargets* controls);

// Writes every line with CR LF to the settings file. Does nothing without settings or when the file
// was unreadable at start-up. Throws AppError "Cannot create file ..." when it cannot be written.
void SaveSettings(const std::optional<Settings>& settings, const std::string& executableFolder);

}  // namespace velmora
