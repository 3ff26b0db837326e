#include "ui/TResultCommands.h"

#include <sys/stat.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMarginsF>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QTextLayout>
#include <QToolButton>
#include <algorithm>
#include <string_view>
#include <vector>

#include "core/AsciiCase.h"
#include "core/ReportFormat.h"
#include "core/reports.h"
#include "fileio/AppError.h"
#include "fileio/FileWrite.h"
#include "i18n/UnitMsgs.h"
#include "ui/ClipboardBytes.h"
#include "ui/DialogSupport.h"
#include "ui/DisplayText.h"
#include "ui/TFindDialog.h"
#include "ui/TResultModel.h"

namespace velmora {

std::string SaveFileName(const std::string& chosen, std::string_view extension) {
    if (extension.empty()) {
        return chosen;
    }
    const size_t dot = chosen.rfind('.');
    const size_t slash = chosen.rfind('/');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (hasExtension && EqualIgnoringAsciiCase(chosen.substr(dot), extension)) {
        return chosen;
    }
    return chosen + std::string(extension);
}

std::vector<const ReportFormatInfo*> SaveFormats() {
    std::vector<const ReportFormatInfo*> formats;
    for (const ReportFormatInfo& info : ReportFormats()) {
        if (!info.saveFilter.empty()) {
            formats.push_back(&info);
        }
    }
    return formats;
}

int FocusedRowAfterRemoval(const std::vector<bool>& removed, int focused) {
    const int count = static_cast<int>(removed.size());
    if (focused < 0 || focused >= count) {
        return -1;
    }
    const auto isRemoved = [&removed](int row) { return removed[static_cast<size_t>(row)]; };
    int target = focused;
    while (target >= 0 && isRemoved(target)) {
        --target;  // the nearest row left above
    }
    if (target < 0) {
        target = focused;
        while (target < count && isRemoved(target)) {
            ++target;  // none above: the nearest row left below
        }
        if (target == count) {
            return -1;
        }
    }
    return static_cast<int>(std::count(removed.begin(), removed.begin() + target, false));
}

}  // namespace velmora

namespace {

// Whether anything, even a dangling link, already stands under the name.
bool NameIsTaken(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The pieces of one line of text as printed lines of at most width: the whole line when it fits,
// otherwise broken at word boundaries where there are any and anywhere in a word that is wider
// than the page, as a rich-text control wraps a line, so that nothing is cut off.
std::vector<QString> WrappedLines(const QString& line, const QFont& font, QPaintDevice* device, qreal width) {
    const QFontMetricsF metrics(font, device);
    if (metrics.horizontalAdvance(line) <= width) {
        return {line};
    }
    QTextLayout layout(line, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<QString> pieces;
    layout.beginLayout();
    for (QTextLine piece = layout.createLine(); piece.isValid(); piece = layout.createLine()) {
        piece.setLineWidth(width);
        pieces.push_back(line.mid(piece.textStart(), piece.textLength()));
    }
    layout.endLayout();
    return pieces;
}

// Lays out text as plain lines on the printer's page area, page after page, as one job: each line of
// the text starts a printed line, and a line wider than the page goes on on the printed lines below
// it (WrappedLines). Lines end at CR LF, CR or LF.
void PrintPlainText(QPrinter& printer, const QFont& font, std::string_view text) {
    printer.setDocName(QStringLiteral("Print"));
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw velmora::AppError("Cannot start the print job");
    }
    painter.setFont(font);
    const QFontMetricsF metrics(painter.font(), painter.device());
    const QRectF area(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    const qreal lineHeight = metrics.lineSpacing();
    const int linesPerPage = std::max(1, static_cast<int>(area.height() / lineHeight));
    painter.setClipRect(area);

    int lineOnPage = 0;
    const auto printLine = [&](const QString& line) {
        if (lineOnPage == linesPerPage) {
            if (!printer.newPage()) {
                throw velmora::AppError("Cannot start a new page of the print job");
            }
            lineOnPage = 0;
        }
        if (!line.isEmpty()) {
            painter.drawText(QPointF(area.left(), area.top() + lineOnPage * lineHeight + metrics.ascent()), line);
        }
        ++lineOnPage;
    };
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find_first_of("\r\n", at);
        const std::string_view line =
            text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (end == std::string_view::npos) {
            at = text.size();
        } else {
            at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        }
        for (const QString& piece : WrappedLines(DisplayText(line), painter.font(), painter.device(), area.width())) {
            printLine(piece);
        }
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        throw velmora::AppError("The print job failed");
    }
}

}  // namespace

TResultCommands::TResultCommands(TResultModel& model, QAbstractItemView& list, QWidget& owner,
                                 std::function<bool()> rowsHeld, const TResultCommandButtons& buttons)
    : m_model(model), m_list(list), m_owner(owner), m_rowsHeld(std::move(rowsHeld)), m_buttons(buttons) {
    FindDialog1 = new TFindDialog(&owner);

    auto* save = new QFileDialog(&owner);
    save->setObjectName(QStringLiteral("SaveDialog1"));
    save->setOption(QFileDialog::DontUseNativeDialog);
    save->setAcceptMode(QFileDialog::AcceptSave);
    save->setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const velmora::ReportFormatInfo* format : velmora::SaveFormats()) {
        filters.append(QString::fromUtf8(format->saveFilter.data(), static_cast<qsizetype>(format->saveFilter.size())));
    }
    filters.append(QStringLiteral("All files (*)"));
    save->setNameFilters(filters);
    save->setSizeGripEnabled(true);
    SaveDialog1 = save;

    // The page area is the printer's whole printable area unless the user sets margins in Print setup.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Whether each row is selected, in row order.
static std::vector<bool> SelectedFlags(const TResultModel& model, const QItemSelectionModel& selection) {
    std::vector<bool> flags(static_cast<size_t>(model.Size()), false);
    for (const QItemSelectionRange& range : selection.selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            flags[static_cast<size_t>(row)] = true;
        }
    }
    return flags;
}

void TResultCommands::SelectionChanged() {
    const bool any = m_list.selectionModel()->hasSelection();
    m_buttons.btnDelete->setEnabled(any);
    m_buttons.btnCopy->setEnabled(any);
}

void TResultCommands::Copy() {
    const std::string summary =
        velmora::BuildClipboardSummary(Model().Rows(), SelectedFlags(Model(), *m_list.selectionModel()));
    // File names are bytes, and a name that is not UTF-8 must reach the clipboard unchanged.
    PutBytesOnClipboard(summary);
}

void TResultCommands::Delete() {
    // Rows are refused to go while a search is running or a pass still finishes the row in hand.
    if (m_rowsHeld()) {
        return;
    }
    QMessageBox box(QMessageBox::Information, DisplayText(velmora::Messages().titleConfirmDeletion),
                    DisplayText(velmora::Messages().msgConfirmDeletion), QMessageBox::Ok | QMessageBox::Cancel,
                    &m_owner);
    if (box.exec() != QMessageBox::Ok) {
        return;
    }
    QItemSelectionModel& selection = *m_list.selectionModel();
    const std::vector<bool> selected = SelectedFlags(Model(), selection);
    const int focusedAfter = velmora::FocusedRowAfterRemoval(selected, selection.currentIndex().row());
    // Every selected row goes, so the selection ends here; cleared first, it need not follow the rows.
    selection.clearSelection();
    Model().RemoveFlaggedRows(selected);
    // A removed focused row hands the focus to the nearest row left, as a removal of its run would.
    if (focusedAfter >= 0 && selection.currentIndex().row() != focusedAfter) {
        selection.setCurrentIndex(Model().index(focusedAfter, 0), QItemSelectionModel::NoUpdate);
    }
    SelectionChanged();
}

// Makes exactly the flagged rows selected; the focused row stays where it is. Qt's selection model
// merges and compares selections range against range, which takes time in the square of the ranges
// when both sides hold many of them (every other row selected, say), and it keeps a Toggle or a Select
// over a large selection unmerged, so that every later reading of the selection (Copy, Delete) pays
// that merge again. Clearing first and then selecting the runs of flagged rows leaves one side empty
// at each step and the selection in one piece.
static void ReplaceSelection(const TResultModel& model, QItemSelectionModel& selection,
                             const std::vector<bool>& flags) {
    QItemSelection runs;
    const int count = static_cast<int>(flags.size());
    for (int row = 0; row < count;) {
        if (!flags[static_cast<size_t>(row)]) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < count && flags[static_cast<size_t>(row)]) {
            ++row;
        }
        runs.append(QItemSelectionRange(model.index(first, 0), model.index(row - 1, TResultModel::ColumnCount - 1)));
    }
    selection.clearSelection();
    if (!runs.isEmpty()) {
        selection.select(runs, QItemSelectionModel::Select);
    }
}

void TResultCommands::SelectAll() {
    ReplaceSelection(Model(), *m_list.selectionModel(), std::vector<bool>(static_cast<size_t>(Model().Size()), true));
}

void TResultCommands::InvertSelection() {
    QItemSelectionModel& selection = *m_list.selectionModel();
    std::vector<bool> flags = SelectedFlags(Model(), selection);
    flags.flip();
    ReplaceSelection(Model(), selection, flags);
}

void TResultCommands::ShowFindDialog() {
    TFindDialog* dialog = FindDialog1;
    const QPoint below = m_buttons.btnFind->mapToGlobal(QPoint(0, m_buttons.btnFind->height()));
    if (!dialog->isVisible() || m_findDialogPosition != below) {
        dialog->PlaceFrameAt(below);
    }
    m_findDialogPosition = below;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void TResultCommands::FindNext() {
    TFindDialog* dialog = FindDialog1;
    const std::string wanted = velmora::UpperAscii(dialog->FindText().toLocal8Bit().toStdString());
    QItemSelectionModel* selection = m_list.selectionModel();
    const int count = Model().Size();

    int start = 0;
    if (selection->hasSelection()) {
        const QModelIndex focused = selection->currentIndex();
        if (focused.isValid()) {
            start = focused.row() + 1;
        } else {
            // Rows selected but none focused: go on after the first selected row.
            const std::vector<bool> selected = SelectedFlags(Model(), *selection);
            int first = 0;
            while (first < count && !selected[static_cast<size_t>(first)]) {
                ++first;
            }
            start = first + 1;
        }
    }
    if (start >= count) {
        start = 0;
    }

    // An empty text finds nothing.
    for (int row = start; row < count && !wanted.empty(); ++row) {
        const velmora::ResultRow& item = Model().Row(row);
        bool found = velmora::UpperAscii(item.path).find(wanted) != std::string::npos;
        if (!found) {
            // The pattern is searched although no column shows it.
            const std::string subItems =
                item.countText + "\r\n" + item.elapsedText + "\r\n" + item.statusText + "\r\n" + item.pattern + "\r\n";
            found = velmora::UpperAscii(subItems).find(wanted) != std::string::npos;
        }
        if (found) {
            const QModelIndex index = Model().index(row, 0);
            selection->clearSelection();
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            m_list.scrollTo(index);
            return;
        }
    }
    QMessageBox box(QMessageBox::Information, DisplayText(velmora::Messages().titleNotFound),
                    DisplayText(velmora::Messages().msgNotFound), QMessageBox::Ok, dialog);
    box.exec();
}

void TResultCommands::SaveResult() {
    QFileDialog* dialog = SaveDialog1;
    // The button's caption, shown as a title: without its access-key marker.
    dialog->setWindowTitle(TextWithoutAccessMarkers(m_buttons.btnSaveResults->text()));
    if (velmora::RunFileDialog(*dialog) != QDialog::Accepted) {
        return;
    }
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty()) {
        return;
    }
    const int filterIndex = static_cast<int>(dialog->nameFilters().indexOf(dialog->selectedNameFilter()));
    const std::string chosen = QFile::encodeName(files.first()).toStdString();
    // A filter after the formats' own ("All files") saves the text report under the name as chosen.
    const std::vector<const velmora::ReportFormatInfo*> formats = velmora::SaveFormats();
    const bool formatFilter = filterIndex >= 0 && filterIndex < static_cast<int>(formats.size());
    const velmora::ReportFormat format = formatFilter ? formats[filterIndex]->format : velmora::ReportFormat::Text;
    const std::string name = velmora::SaveFileName(chosen, formatFilter ? formats[filterIndex]->extension : "");
    // The next use of the dialog shows the name as written.
    dialog->selectFile(QFile::decodeName(QByteArray::fromStdString(name)));

    // The dialog asked about the name as chosen only; a file under the longer name is asked about here.
    if (name != chosen && NameIsTaken(name)) {
        QMessageBox box(QMessageBox::Question, dialog->windowTitle(),
                        QStringLiteral("%1 already exists.\nDo you want to replace it?")
                            .arg(QFile::decodeName(QByteArray::fromStdString(name))),
                        QMessageBox::Yes | QMessageBox::No, &m_owner);
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes) {
            return;
        }
    }
    velmora::WriteFileText(velmora::BuildReport(format, Model().Rows()), name);
}

void TResultCommands::Print() {
    QPrinter& printer = *m_printer;
    QPrintDialog dialog(&printer, &m_owner);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    // The whole report is printed: no page range, selection or current page to choose. Printing to
    // a PDF file stays, since many Linux desktops have no printer.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    PrintPlainText(printer, m_owner.font(), velmora::BuildTextReport(Model().Rows()));
}

void TResultCommands::PrintSetup() {
    QPageSetupDialog dialog(m_printer.get(), &m_owner);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog1"));
    dialog.exec();
}
