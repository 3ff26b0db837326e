// The commands on the result list: Copy, Delete, Select all, Invert selection, Find, Save result,
// Print and Print setup, and the tool bar buttons that follow the selection.
#pragma once

#include <QPoint>
#include <QPrinter>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReportFormat.h"

class QAbstractItemView;
class QFileDialog;
class QToolButton;
class QWidget;
class TFindDialog;
class TResultModel;

// The tool bar buttons of the main window that the commands enable or place their dialogs by.
struct TResultCommandButtons {
    QToolButton* btnCopy = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnFind = nullptr;
    QToolButton* btnSaveResults = nullptr;
};

// The commands work on the main window's result list. Between uses within a run they keep the find
// dialog and where it was last placed, the save dialog with its last file name and filter, and the
// printer that Print setup configures and Print uses.
class TResultCommands final {
public:
    // The commands work on model as list shows it. owner holds their dialogs and boxes, and its font
    // prints the report. While rowsHeld() is true, Delete refuses, since rows must stay where they are.
    // Creates the find and save dialogs as children of owner, and the printer.
    TResultCommands(TResultModel& model, QAbstractItemView& list, QWidget& owner, std::function<bool()> rowsHeld,
                    const TResultCommandButtons& buttons);
    TResultCommands(const TResultCommands&) = delete;
    TResultCommands& operator=(const TResultCommands&) = delete;

    // Copy and Delete are enabled while a row is selected.
    void SelectionChanged();
    void Copy();
    void Delete();
    void SelectAll();
    void InvertSelection();
    // Shows the find dialog below the Find button.
    void ShowFindDialog();
    // Selects the next row, after the focused one and round to the first, that contains the find text.
    void FindNext();
    void SaveResult();
    void Print();
    void PrintSetup();

    QPrinter& Printer() { return *m_printer; }
    // Its Find next asks for FindNext; the owner connects it.
    TFindDialog& FindDialog() { return *FindDialog1; }

private:
    TResultModel& Model() const { return m_model; }

    TResultModel& m_model;
    QAbstractItemView& m_list;
    QWidget& m_owner;
    std::function<bool()> m_rowsHeld;
    TResultCommandButtons m_buttons;
    // Both dialogs are children of the main window and go with it.
    TFindDialog* FindDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    // The point the find dialog was last placed at, so that an open dialog moves only when it changes.
    std::optional<QPoint> m_findDialogPosition;
    std::unique_ptr<QPrinter> m_printer;
};

namespace velmora {

// The name Save result writes to: the chosen name, with the format's extension (".txt", ".csv")
// appended unless its extension already is that one in any ASCII letter case. The extension of a name
// is the part from the last "." on, when that "." stands after the last "/". An empty extension keeps
// the name.
std::string SaveFileName(const std::string& chosen, std::string_view extension);

// Where the focused row (-1: none) stands after the rows flagged in removed have gone: the same row
// when it stays, else the nearest row left above it, else the nearest row left below it; -1 when
// nothing was focused or no row is left.
int FocusedRowAfterRemoval(const std::vector<bool>& removed, int focused);

// The formats the Save dialog offers, in the order of its filters; "All files" follows them.
std::vector<const ReportFormatInfo*> SaveFormats();

}  // namespace velmora
