#include "i18n/Settings.h"

#include "core/AppError.h"
#include "core/expansion.h"
#include "core/reports.h"

namespace velmora {

namespace {

constexpr std::string_view LanguageFileKey = "LanguageFile";
constexpr std::string_view DefaultLanguageFile = "english.lng";

}  // namespace

std::string SettingsPath(const std::string& executableFolder) {
    std::string path = executableFolder;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path + "settings.ini";
}

void LoadSettings(std::optional<Settings>& settings, const std::string& executableFolder, LanguageTargets* controls) {
    if (!settings) {
        settings.emplace();
    }
    const std::string path = SettingsPath(executableFolder);
    if (IsFile(path)) {
        try {
            settings->list = NameValueList::LoadFromFile(path);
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
    ApplyLanguage(settings->list.Value(LanguageFileKey), controls);
}

void SaveSettings(const std::optional<Settings>& settings, const std::string& executableFolder) {
    if (!settings || settings->unreadable) {
        return;
    }
    WriteFileText(settings->list.ToBytes(), SettingsPath(executableFolder));
}

}  // namespace velmora
