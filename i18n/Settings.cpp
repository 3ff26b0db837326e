#include "i18n/Settings.h"

#include "fileio/AppError.h"
#include "fileio/FileTests.h"
#include "fileio/FileWrite.h"
#include "fileio/Paths.h"
#include "i18n/ProgramFolders.h"

namespace velmora {

namespace {

constexpr std::string_view LanguageFileKey = "LanguageFile";
constexpr std::string_view DefaultLanguageFile = "english.lng";

// Far more than the few lines a settings file holds: a larger file is damaged, and reading all of
// it (a gigabyte, a link to /dev/zero) would hold up the window's start for nothing.
constexpr size_t kMostSettingsBytes = size_t{1} << 20;

}  // namespace

std::string SettingsPath(const std::string& settingsFolder) {
    return JoinPath(settingsFolder, "settings.ini");
}

void LoadSettings(std::optional<Settings>& settings, const std::string& settingsFolder, LanguageTargets* controls,
                  const std::string& languageFolder) {
    if (!settings) {
        settings.emplace();
    }
    const std::string path = SettingsPath(settingsFolder);
    if (IsFile(path)) {
        try {
            settings->list = NameValueList::LoadFromFile(path, kMostSettingsBytes);
        } catch (const AppError&) {
            // Remember it, so that the end of this run does not overwrite the user's file with an
            // empty list.
            settings->unreadable = true;
            throw;
        }
    }
    if (settings->list.Value(LanguageFileKey).empty()) {
        settings->list.SetValue(LanguageFileKey, DefaultLanguageFile);
    }
    // The value stays as written; only the file read for it may come from the shipped ones.
    ApplyLanguage(FindLanguageFile(settings->list.Value(LanguageFileKey), languageFolder), controls);
}

void SaveSettings(const std::optional<Settings>& settings, const std::string& settingsFolder) {
    if (!settings || settings->unreadable) {
        return;
    }
    // The user's configuration folder may not hold the program's folder yet.
    CreateFolders(settingsFolder);
    WriteFileText(settings->list.ToBytes(), SettingsPath(settingsFolder));
}

}  // namespace velmora
