/*
 * Lists the matches of one result row in a top-level window and lets the user filter, group, copy,
 * or open the file they came from. ShowRow must run first, as it stores the file path and replaces
 * the model, or leaves m_model null and shows a sentence instead. Edits to the filter and the mode
 * go straight to the model, and the model reports trouble with the text through a signal that ends
 * in the note above the list. Closing the window emits Closed for its owner.
 */
#include "ui/TFormMatches.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/SearchedText.h"
#include "i18n/UnitMsgs.h"
#include "ui/ClipboardBytes.h"
#include "ui/DesktopFiles.h"
#include "ui/DisplayText.h"
#include "ui/ErrorGuard.h"
#include "ui/TMatchesModel.h"

namespace {

// The text before a match is cut at its left, so that what stays in view is what touches the match.
class TLeftElidedDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The view has already put its own elide mode in the option, so setting it here overrides
        // it for the column that uses this delegate.
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideLeft;
    }
};

}  // namespace

TFormMatches::TFormMatches() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("FormMatches"));
    setAttribute(Qt::WA_QuitOnClose, false);
    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(QStringLiteral("Filter"));
    edFilter->setClearButtonEnabled(true);
    cbMatchMode = new QComboBox(this);
    cbMatchMode->setObjectName(QStringLiteral("cbMatchMode"));
    cbMatchMode->addItems({QStringLiteral("All matches"), QStringLiteral("Distinct matches with counts")});
    btnOpenFile = new QPushButton(QStringLiteral("&Open file"), this);
    btnOpenFile->setObjectName(QStringLiteral("btnOpenFile"));
    btnShowInFolder = new QPushButton(QStringLiteral("&Show in folder"), this);
    btnShowInFolder->setObjectName(QStringLiteral("btnShowInFolder"));
    lblMatchesNote = new QLabel(this);
    lblMatchesNote->setObjectName(QStringLiteral("lblMatchesNote"));
    lblMatchesNote->setWordWrap(true);
    lblMatchesNote->hide();
    lvMatches = new QTreeView(this);
    lvMatches->setObjectName(QStringLiteral("lvMatches"));
    lvMatches->setRootIsDecorated(false);
    lvMatches->setItemsExpandable(false);
    // Lets the tree take one row's height for all, so that a very long list need not be measured
    // row by row.
    lvMatches->setUniformRowHeights(true);
    lvMatches->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvMatches->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMatches->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMatches->setAllColumnsShowFocus(true);
    // Parented to the view because setItemDelegateForColumn leaves ownership with the caller.
    lvMatches->setItemDelegateForColumn(TMatchesModel::ColumnBefore, new TLeftElidedDelegate(lvMatches));

    auto* tools = new QHBoxLayout;
    tools->addWidget(edFilter, 1);
    tools->addWidget(cbMatchMode);
    tools->addWidget(btnOpenFile);
    tools->addWidget(btnShowInFolder);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(lblMatchesNote);
    layout->addWidget(lvMatches, 1);

    connect(edFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_model) {
            m_model->SetFilter(text.toLocal8Bit());
        }
    });
    connect(cbMatchMode, &QComboBox::currentIndexChanged, this, &TFormMatches::cbMatchModeChange);
    connect(btnOpenFile, &QPushButton::clicked, this, [this] { velmora::RunGuarded(this, [this] { OpenFile(); }); });
    connect(btnShowInFolder, &QPushButton::clicked, this,
            [this] { velmora::RunGuarded(this, [this] { ShowInFolder(); }); });
    // Copy belongs to the list: in the filter field Ctrl+C copies the field's own selection.
    auto* copy = new QShortcut(QKeySequence::Copy, lvMatches, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, [this] { velmora::RunGuarded(this, [this] { CopySelected(); }); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // close() runs closeEvent, so Escape emits Closed just as the close box does.
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    resize(820, 420);
}

void TFormMatches::ShowRow(const velmora::ResultRow& row) {
    setWindowTitle(DisplayText(row.path) + QStringLiteral(" - Matches"));
    // A member of an archive is not opened by itself: the file commands get the archive that holds
    // it.
    m_file = row.member ? row.member->archive : row.path;
    // Detach, delete, set to null, and only then reset the controls: clearing the filter or
    // changing the mode fires handlers that would otherwise reach the deleted model.
    lvMatches->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    edFilter->clear();
    cbMatchMode->setCurrentIndex(0);
    lblMatchesNote->hide();
    if (row.IsPending()) {
        ShowSentence(row.statusText == velmora::Messages().msgExtracting
                         ? QStringLiteral("This file is being searched, or its search failed: it has no matches to "
                                          "show yet.")
                         : QStringLiteral("This file has not been searched yet."));
    } else if (row.matches->Empty()) {
        ShowSentence(QStringLiteral("No matches were found in this file."));
    } else {
        // A failure to open the text is not the end: the model then gets a null text, the matches
        // are still listed, and the exception's message goes into the note below.
        std::unique_ptr<velmora::SearchedText> text;
        std::string failure;
        try {
            text = std::make_unique<velmora::SearchedText>(row.path, row.extractDepth, row.member);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        m_model = new TMatchesModel(*row.matches, std::move(text), this);
        connect(m_model, &TMatchesModel::TextTrouble, this, &TFormMatches::ShowTextTrouble);
        lvMatches->setModel(m_model);
        // Undoes what ShowSentence may have switched off for an earlier row.
        lvMatches->setEnabled(true);
        edFilter->setEnabled(true);
        cbMatchMode->setEnabled(true);
        // The header has sections to size only while a model is set, so the widths are given after
        // setModel, for each new model.
        lvMatches->header()->resizeSection(TMatchesModel::ColumnLine, 70);
        lvMatches->header()->resizeSection(TMatchesModel::ColumnColumn, 70);
        lvMatches->header()->resizeSection(TMatchesModel::ColumnBefore, 220);
        lvMatches->header()->resizeSection(TMatchesModel::ColumnMatch, 260);
        lvMatches->setCurrentIndex(m_model->index(0, 0));
        if (!failure.empty()) {
            lblMatchesNote->setText(DisplayText(failure) +
                                    QStringLiteral("\nLines, columns and the text around the matches are not shown."));
            lblMatchesNote->show();
        }
    }
    // show() alone would not bring forward a window that is already open behind others.
    show();
    raise();
    activateWindow();
    (m_model ? static_cast<QWidget*>(lvMatches) : btnOpenFile)->setFocus();
}

void TFormMatches::ShowSentence(const QString& sentence) {
    lblMatchesNote->setText(sentence);
    lblMatchesNote->show();
    lvMatches->setEnabled(false);
    edFilter->setEnabled(false);
    cbMatchMode->setEnabled(false);
}

// A changed file takes precedence over a read failure, and the new text replaces whatever the note
// said before.
void TFormMatches::ShowTextTrouble() {
    if (!m_model) {
        return;
    }
    lblMatchesNote->setText(m_model->TextChanged()
                                ? QStringLiteral("The file has changed since it was searched: the lines, columns and "
                                                 "text shown may no longer be where the matches were found.")
                                : DisplayText(m_model->TextFailure()));
    lblMatchesNote->show();
}

// mode is the index in cbMatchMode: 0 lists all matches, 1 the distinct ones. ShowRow's own reset
// to 0 finds m_model null and stops here.
void TFormMatches::cbMatchModeChange(int mode) {
    if (!m_model) {
        return;
    }
    m_model->SetDistinct(mode == 1);
    if (m_model->Distinct()) {
        lvMatches->header()->resizeSection(TMatchesModel::ColumnOccurrences, 90);
    }
    // Row numbers mean something else after the switch, so the list starts again from its first
    // row.
    lvMatches->setCurrentIndex(m_model->index(0, 0));
}

void TFormMatches::CopySelected() {
    if (!m_model) {
        return;
    }
    // Whole ranges rather than one index per row: after Ctrl+A a selection may hold millions of rows.
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& range : lvMatches->selectionModel()->selection()) {
        ranges.emplace_back(range.top(), range.bottom());
    }
    // Sorting by top row lets one pass copy in list order without repeats, next being the first
    // row not yet copied. Ranges 1-3 and 3-6 copy rows 1 to 3, set next to 4, and go on with 4 to
    // 6.
    std::sort(ranges.begin(), ranges.end());
    std::string text;
    int next = 0;
    for (const auto& [top, bottom] : ranges) {
        for (int row = std::max(top, next); row <= bottom; ++row) {
            text += m_model->MatchText(row);
            text += '\n';
        }
        // A range inside an earlier one must not move next back, or later overlapping rows would
        // be copied twice.
        next = std::max(next, bottom + 1);
    }
    PutBytesOnClipboard(text);
}

void TFormMatches::OpenFile() {
    OpenWithDesktop(m_file);
}

void TFormMatches::ShowInFolder() {
    ShowInFileManager(m_file, this);
}

void TFormMatches::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit Closed();
}
