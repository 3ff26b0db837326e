// What the commands on the result list keep from one use to the next within a run: the find dialog
// and where it was last placed, the save dialog with its last file name and filter, and the printer
// that Print setup configures and Print uses.
#pragma once

#include <QPoint>
#include <QPrinter>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReportFormat.h"

class QFileDialog;
class TFindDialog;

struct TResultCommandsState {
    // Both dialogs are children of the main window and go with it.
    TFindDialog* FindDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    // The point the find dialog was last placed at, so that an open dialog moves only when it changes.
    std::optional<QPoint> findDialogPosition;
    std::unique_ptr<QPrinter> printer;
};

namespace velmora {

// text with the ASCII letters a to z turned into A to Z; every other byte stays as it is.
std::string UpperCaseAscii(std::string text);

// The name Save result writes to: the chosen name, with the format's extension (".txt", ".csv")
// appended unless its extension already is that one in any ASCII letter case. The extension of a name
// is the part from the last "." on, when that "." stands after the last "/". An empty extension keeps
// the name.
std::string SaveFileName(const std::string& chosen, std::string_view extension);

// The formats the Save dialog offers, in the order of its filters; "All files" follows them.
std::vector<const ReportFormatInfo*> SaveFormats();

}  // namespace velmora
