/*
 * Shows the matches of one result row in a window of its own, with a filter, a switch between all
 * and distinct matches, and commands on the row's file and links. ShowRow begins each use: it
 * discards the old model, resets the controls, then either builds a new MatchesModel or disables
 * the list and shows a sentence. A null m_model means there is nothing to list, and the handlers
 * that need the model return early on it. Copying and link checking take their rows from the
 * list's selection, while the file commands use the path ShowRow stored.
 */
#include "ui/MatchesWindow.h"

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

#include "check/DistinctLinks.h"
#include "check/LinkCheck.h"
#include "core/SearchedText.h"
#include "i18n/UnitMsgs.h"
#include "ui/ClipboardBytes.h"
#include "ui/DesktopFiles.h"
#include "ui/DialogSupport.h"
#include "ui/DisplayText.h"
#include "ui/ErrorGuard.h"
#include "ui/LinksView.h"
#include "ui/MatchesModel.h"

namespace {

// The text before a match is cut at its left, so that what stays in view is what touches the match.
class TLeftElidedDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideLeft;
    }
};

}  // namespace

MatchesWindow::MatchesWindow() : QWidget(nullptr, Qt::Window) {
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
    btnCheckLinks = new QPushButton(QStringLiteral("Check &links"), this);
    btnCheckLinks->setObjectName(QStringLiteral("btnCheckLinks"));
    lblMatchesNote = new QLabel(this);
    lblMatchesNote->setObjectName(QStringLiteral("lblMatchesNote"));
    lblMatchesNote->setWordWrap(true);
    lblMatchesNote->hide();
    lvMatches = new QTreeView(this);
    lvMatches->setObjectName(QStringLiteral("lvMatches"));
    lvMatches->setRootIsDecorated(false);
    lvMatches->setItemsExpandable(false);
    lvMatches->setUniformRowHeights(true);
    lvMatches->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvMatches->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMatches->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMatches->setAllColumnsShowFocus(true);
    // The view does not take ownership of a column delegate, so the delegate is made a child of
    // the view and is deleted with it.
    lvMatches->setItemDelegateForColumn(MatchesModel::ColumnBefore, new TLeftElidedDelegate(lvMatches));

    auto* tools = new QHBoxLayout;
    tools->addWidget(edFilter, 1);
    tools->addWidget(cbMatchMode);
    tools->addWidget(btnOpenFile);
    tools->addWidget(btnShowInFolder);
    tools->addWidget(btnCheckLinks);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(lblMatchesNote);
    layout->addWidget(lvMatches, 1);

    // The model filters on bytes, so the typed text is converted to the local 8-bit encoding.
    // ShowRow clears the field while m_model is null, hence the test.
    connect(edFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_model) {
            m_model->SetFilter(text.toLocal8Bit());
        }
    });
    connect(cbMatchMode, &QComboBox::currentIndexChanged, this, &MatchesWindow::cbMatchModeChange);
    velmora::ConnectGuarded(this, btnOpenFile, &QPushButton::clicked, &MatchesWindow::OpenFile);
    velmora::ConnectGuarded(this, btnShowInFolder, &QPushButton::clicked, &MatchesWindow::ShowInFolder);
    velmora::ConnectGuarded(this, btnCheckLinks, &QPushButton::clicked, &MatchesWindow::CheckLinks);
    // Copy belongs to the list: in the filter field Ctrl+C copies the field's own selection.
    auto* copy = new QShortcut(QKeySequence::Copy, lvMatches, nullptr, nullptr, Qt::WidgetShortcut);
    velmora::ConnectGuarded(this, copy, &QShortcut::activated, &MatchesWindow::CopySelected);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    resize(820, 420);
}

void MatchesWindow::ShowRow(const velmora::ResultRow& row) {
    setWindowTitle(DisplayText(row.path) + QStringLiteral(" - Matches"));
    m_file = row.member ? row.member->archive : row.path;
    m_caption = row.path;
    // The order matters: the view lets go of the model before it is deleted, and m_model is null
    // before the filter and the mode are reset. The handlers that those resets trigger then return
    // at once instead of using a deleted model.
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
        // The matches can be listed without the text around them. If opening the text throws, text
        // stays null, the reason is kept for the note, and the model is built all the same.
        std::unique_ptr<velmora::SearchedText> text;
        std::string failure;
        try {
            text = std::make_unique<velmora::SearchedText>(row.path, row.extractDepth, row.member);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        m_model = new MatchesModel(*row.matches, std::move(text), this);
        // Connected before the view gets the model, so that a signal raised while the view first
        // reads rows is not missed.
        connect(m_model, &MatchesModel::TextTrouble, this, &MatchesWindow::ShowTextTrouble);
        lvMatches->setModel(m_model);
        lvMatches->setEnabled(true);
        edFilter->setEnabled(true);
        cbMatchMode->setEnabled(true);
        btnCheckLinks->setEnabled(true);
        lvMatches->header()->resizeSection(MatchesModel::ColumnLine, 70);
        lvMatches->header()->resizeSection(MatchesModel::ColumnColumn, 70);
        lvMatches->header()->resizeSection(MatchesModel::ColumnBefore, 220);
        lvMatches->header()->resizeSection(MatchesModel::ColumnMatch, 260);
        // Making the first row current also selects it, which is why CheckLinks does not take a
        // single selected row as a choice.
        lvMatches->setCurrentIndex(m_model->index(0, 0));
        if (!failure.empty()) {
            lblMatchesNote->setText(DisplayText(failure) +
                                    QStringLiteral("\nLines, columns and the text around the matches are not shown."));
            lblMatchesNote->show();
        }
    }
    // The window may already be open behind others, so it is also raised and activated. Without a
    // model the button gets the focus, because a disabled list cannot take it.
    show();
    raise();
    activateWindow();
    (m_model ? static_cast<QWidget*>(lvMatches) : btnOpenFile)->setFocus();
}

// The two file buttons stay enabled, since m_file is set even when there are no matches to list.
void MatchesWindow::ShowSentence(const QString& sentence) {
    lblMatchesNote->setText(sentence);
    lblMatchesNote->show();
    lvMatches->setEnabled(false);
    edFilter->setEnabled(false);
    cbMatchMode->setEnabled(false);
    btnCheckLinks->setEnabled(false);
}

void MatchesWindow::ShowTextTrouble() {
    if (!m_model) {
        return;
    }
    lblMatchesNote->setText(m_model->TextChanged()
                                ? QStringLiteral("The file has changed since it was searched: the lines, columns and "
                                                 "text shown may no longer be where the matches were found.")
                                : DisplayText(m_model->TextFailure()));
    lblMatchesNote->show();
}

void MatchesWindow::cbMatchModeChange(int mode) {
    if (!m_model) {
        return;
    }
    m_model->SetDistinct(mode == 1);
    if (m_model->Distinct()) {
        lvMatches->header()->resizeSection(MatchesModel::ColumnOccurrences, 90);
    }
    lvMatches->setCurrentIndex(m_model->index(0, 0));
}

void MatchesWindow::ForEachSelectedRow(const std::function<void(int)>& visit) const {
    // Whole ranges rather than one index per row: after Ctrl+A a selection may hold millions of rows.
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& range : lvMatches->selectionModel()->selection()) {
        ranges.emplace_back(range.top(), range.bottom());
    }
    // Sorted by top row, the ranges need one pass, with next as the first row not yet visited.
    // Ranges 2-5 and 4-8 give rows 2 to 5, then next is 6 and the second range goes on from 6 to
    // 8.
    std::sort(ranges.begin(), ranges.end());
    int next = 0;
    for (const auto& [top, bottom] : ranges) {
        for (int row = std::max(top, next); row <= bottom; ++row) {
            visit(row);
        }
        // The maximum keeps next from going back when a range lies inside an earlier one: after
        // 2-8, the range 3-4 leaves it at 9.
        next = std::max(next, bottom + 1);
    }
}

void MatchesWindow::CopySelected() {
    if (!m_model) {
        return;
    }
    std::string text;
    ForEachSelectedRow([&](int row) {
        text += m_model->MatchText(row);
        text += '\n';
    });
    PutBytesOnClipboard(text);
}

void MatchesWindow::CheckLinks() {
    if (!m_model) {
        return;
    }
    velmora::DistinctLinks links;
    const auto add = [&](int row) {
        // A row may stand for several matches, so its link is added once for each of them: a row
        // with 3 occurrences calls AddFileLink three times.
        for (std::size_t count = m_model->Occurrences(row); count > 0; --count) {
            links.AddFileLink(m_caption, m_model->MatchText(row));
        }
    };
    // The current row is always selected, so one selected row means no choice was made: all are checked.
    const QItemSelection selection = lvMatches->selectionModel()->selection();
    // Two or more ranges, or one range of several rows, count as a choice: rows 2-5 alone form one
    // range of height 4. A single row, or none, leads to all rows of the model.
    if (selection.size() > 1 || (selection.size() == 1 && selection.first().height() > 1)) {
        ForEachSelectedRow(add);
    } else {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            add(row);
        }
    }
    // Ends the file after its last link and before links is moved into the view.
    links.EndFile();
    auto* view = new LinksView(std::move(links), velmora::LinkCheckSettings{}, this);
    velmora::PlaceOverOwner(*view, *this);
    view->show();
}

void MatchesWindow::OpenFile() {
    OpenWithDesktop(m_file);
}

void MatchesWindow::ShowInFolder() {
    ShowInFileManager(m_file, this);
}

// Escape and the close box both arrive here. Nothing in this class sets WA_DeleteOnClose, so
// closing hides the window and a later ShowRow can bring it back.
void MatchesWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit Closed();
}
