#include "i18n/Language.h"

#include <utility>
#include <vector>

#include "fileio/FileTests.h"
#include "i18n/NameValueList.h"
#include "i18n/UnitMsgs.h"

namespace velmora {

namespace {

constexpr std::array<std::string_view, ControlTargetCount> ControlTargetNames = {
    "File1",
    "NewSearch1",
    "SaveResults1",
    "Print1",
    "PrintSetup1",
    "Exit1",
    "Edit1",
    "Copy1",
    "Delete1",
    "SelectAll1",
    "Invertselection1",
    "Find1",
    "Help1",
    "Index1",
    "Homepage1",
    "TechSupport1",
    "About1",
    "btnNewSearch",
    "btnSaveResults",
    "btnStartStop",
    "btnCopy",
    "btnDelete",
    "btnFind",
    "btnLanguage",
    "ColumnFilename",
    "ColumnMatchesFound",
    "ColumnTimeElapsed",
    "ColumnStatus",
};

constexpr LanguageKeyRow ToControl(std::string_view key, ControlTarget target) {
    return {key, true, target, {}};
}

// The control field of an entry row is never read.
constexpr LanguageKeyRow ToEntry(std::string_view key, std::string_view entry) {
    return {key, false, ControlTarget::File1, entry};
}

// Every load walks all rows in this order. Six keys serve several targets (NewSearch, SaveResults,
// Copy, Delete, Find, Files), so a key's one value shows in each of them.
constexpr std::array<LanguageKeyRow, LanguageKeyRowCount> KeyTable = {{
    ToControl("File", ControlTarget::File1),
    ToControl("NewSearch", ControlTarget::NewSearch1),
    ToControl("SaveResults", ControlTarget::SaveResults1),
    ToControl("Print", ControlTarget::Print1),
    ToControl("PrintSetup", ControlTarget::PrintSetup1),
    ToControl("Exit", ControlTarget::Exit1),
    ToControl("Edit", ControlTarget::Edit1),
    ToControl("Copy", ControlTarget::Copy1),
    ToControl("Delete", ControlTarget::Delete1),
    ToControl("SelectAll", ControlTarget::SelectAll1),
    ToControl("InvertSelection", ControlTarget::Invertselection1),
    ToControl("Find", ControlTarget::Find1),
    ToControl("Help", ControlTarget::Help1),
    ToControl("Index", ControlTarget::Index1),
    ToControl("Homepage", ControlTarget::Homepage1),
    ToControl("TechSupport", ControlTarget::TechSupport1),
    ToControl("About", ControlTarget::About1),
    ToControl("NewSearch", ControlTarget::btnNewSearch),
    ToControl("SaveResults", ControlTarget::btnSaveResults),
    ToControl("btnStartStop", ControlTarget::btnStartStop),
    ToControl("Copy", ControlTarget::btnCopy),
    ToControl("Delete", ControlTarget::btnDelete),
    ToControl("Find", ControlTarget::btnFind),
    ToControl("btnLanguage", ControlTarget::btnLanguage),
    ToControl("ColumnFilename", ControlTarget::ColumnFilename),
    ToControl("ColumnMatchesFound", ControlTarget::ColumnMatchesFound),
    ToControl("ColumnTimeElapsed", ControlTarget::ColumnTimeElapsed),
    ToControl("ColumnStatus", ControlTarget::ColumnStatus),
    ToEntry("msgIsNotFileFolder", "msgIsNotFileFolder"),
    ToEntry("titleErrorSummary", "titleErrorSummary"),
    ToEntry("msgConfirmDeletion", "msgConfirmDeletion"),
    ToEntry("titleConfirmDeletion", "titleConfirmDeletion"),
    ToEntry("msgConfirmClear", "msgConfirmClear"),
    ToEntry("titleConfirmClear", "titleConfirmClear"),
    ToEntry("msgNotFound", "msgNotFound"),
    ToEntry("titleNotFound", "titleNotFound"),
    ToEntry("msgWaiting", "msgWaiting"),
    ToEntry("msgExtracting", "msgExtracting"),
    ToEntry("msgDone", "msgDone"),
    ToEntry("Start", "Start"),
    ToEntry("Stop", "Stop"),
    ToEntry("NewSearch", "captionNewSearch"),
    ToEntry("Files", "captionFiles"),
    ToEntry("Add", "captionAdd"),
    ToEntry("Delete", "captionDelete"),
    ToEntry("Clear", "captionClear"),
    ToEntry("SearchType", "captionSearchType"),
    ToEntry("ExtractDepth", "captionExtractDepth"),
    ToEntry("OK", "captionOK"),
    ToEntry("Cancel", "captionCancel"),
    ToEntry("Files", "captionFilesItem"),
    ToEntry("Folders", "captionFoldersItem"),
    ToEntry("TidyLinks", "captionTidyLinks"),
    ToEntry("Region", "captionRegion"),
}};

}  // namespace

std::string_view ControlTargetName(ControlTarget target) {
    return ControlTargetNames[static_cast<size_t>(target)];
}

const std::array<LanguageKeyRow, LanguageKeyRowCount>& LanguageKeyTable() {
    return KeyTable;
}

void ApplyLanguage(const std::string& path, LanguageTargets* controls) {
    // A missing language file is an ordinary situation (a first run without english.lng in the
    // current folder, a name typed into the dialog): the texts simply stay as they are.
    if (!IsFile(path)) {
        return;
    }
    // Read whole before the first target is written, so a failing read leaves everything as it was.
    const NameValueList list = NameValueList::LoadFromFile(path);
    std::vector<std::string_view> keys;
    for (const LanguageKeyRow& row : KeyTable) {
        keys.push_back(row.key);
    }
    // One pass over the file for all keys: a file of millions of lines is read once, not per key.
    std::vector<std::string> values = list.Values(keys);
    for (size_t index = 0; index < KeyTable.size(); ++index) {
        const LanguageKeyRow& row = KeyTable[index];
        std::string value = std::move(values[index]);
        if (row.isControl) {
            if (controls != nullptr) {
                controls->SetControlText(row.control, value);
            }
        } else if (std::string* entry = FindMessageEntry(row.messageEntry)) {
            *entry = std::move(value);
        }
    }
    if (controls != nullptr) {
        controls->SetLanguageLocale(list.Value("Locale"));
    }
}

}  // namespace velmora
