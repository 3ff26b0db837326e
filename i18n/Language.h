// Language files: the fixed table of 54 keys and targets, and ApplyLanguage, which writes the
// window's captions through LanguageTargets and the message table directly.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace velmora {

// The captions of the main window that a language file writes, named as the window names its
// controls (menu entries, tool bar buttons, and the four columns of the result list).
enum class ControlTarget {
    File1,
    NewSearch1,
    SaveResults1,
    Print1,
    PrintSetup1,
    Exit1,
    Edit1,
    Copy1,
    Delete1,
    SelectAll1,
    Invertselection1,
    Find1,
    Help1,
    Index1,
    Homepage1,
    TechSupport1,
    About1,
    btnNewSearch,
    btnSaveResults,
    btnStartStop,
    btnCopy,
    btnDelete,
    btnFind,
    btnLanguage,
    ColumnFilename,
    ColumnMatchesFound,
    ColumnTimeElapsed,
    ColumnStatus,
};
inline constexpr int ControlTargetCount = 28;

// The object name of a control target ("File1", "btnFind", "ColumnStatus", ...).
std::string_view ControlTargetName(ControlTarget target);

// Implemented by the main window so that this unit needs no GUI toolkit.
class LanguageTargets {
public:
    virtual ~LanguageTargets() = default;
    virtual void SetControlText(ControlTarget target, const std::string& text) = 0;
    // The value of the file's "Locale" line (such as "de"), empty when it has none: the locale of
    // the texts that the window toolkit itself shows. Written after the 54 targets.
    virtual void SetLanguageLocale(const std::string& localeName) { static_cast<void>(localeName); }
};

// One row of the key table: a key and either a control target or a message table entry.
struct LanguageKeyRow {
    std::string_view key;
    bool isControl;
    ControlTarget control;          // when isControl
    std::string_view messageEntry;  // when not isControl: the entry's name in the message table
};
inline constexpr int LanguageKeyRowCount = 54;

const std::array<LanguageKeyRow, LanguageKeyRowCount>& LanguageKeyTable();

// Applies the language file at path (relative to the current directory). A path that names no
// regular file changes nothing. Otherwise every one of the 54 targets is written, in table order, a
// missing key giving empty text; controls may be null (no window). The line "Locale" is not a key
// of the table: its value (or empty text) goes to controls' SetLanguageLocale. Throws AppError when
// the file exists but cannot be read, before any target is written.
void ApplyLanguage(const std::string& path, LanguageTargets* controls);

}  // namespace velmora
