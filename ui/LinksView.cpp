/*
 * Checks the distinct links of a set of result rows and shows each verdict as it comes in.
 * OpenLinksView gathers the links; the constructor gives them to a LinkModel and their addresses
 * to a worker thread. The worker touches neither widgets nor model: it leaves results in m_arrived
 * under m_mutex, and a timer on the window's thread moves them into the model and updates the
 * progress. The table shows the model through a filter, so a row on the screen must be mapped back
 * before the model is asked about it.
 */
#include "ui/LinksView.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "check/CheckReport.h"
#include "fileio/FileWrite.h"
#include "ui/ClipboardBytes.h"
#include "ui/DialogSupport.h"
#include "ui/DisplayText.h"
#include "ui/ErrorGuard.h"
#include "ui/LinkModel.h"
#include "ui/TResultCommands.h"

namespace {

// The Save dialog's filters, in this order: the format of each and the extension Save appends.
constexpr const char* kCsvFilter = "Comma Separated Values (*.csv)";
constexpr const char* kJsonLinesFilter = "JSON Lines (*.jsonl)";

// The verdicts come in batches, so that hundreds of them cost the window one repaint.
constexpr int kTakeInterval = 100;

}  // namespace

// Qt::Window makes this a top-level window although it has a parent. The steps depend on each
// other: CreateControls reads m_model, and StartCheck starts the timer that CreateControls makes.
LinksView::LinksView(velmora::DistinctLinks links, velmora::LinkCheckSettings settings, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("LinksView"));
    setWindowTitle(QStringLiteral("Links"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The addresses are copied before links is moved from. They stand in the order of the model's
    // rows, so the index that comes with a result is also the row it belongs to.
    std::vector<std::string> urls;
    urls.reserve(links.Size());
    for (const velmora::DistinctLink& link : links.Links()) {
        urls.push_back(link.url);
    }
    m_model = new LinkModel(std::move(links), this);
    CreateControls();
    resize(900, 480);
    StartCheck(std::move(urls), std::move(settings));
}

// Stop comes before join, or closing the window could block until the whole list had been checked.
// The join cannot be left out: the worker uses members of this object, and destroying a
// std::thread that is still joinable ends the program.
LinksView::~LinksView() {
    if (m_check) {
        m_check->Stop();
    }
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void LinksView::CreateControls() {
    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(m_model);
    m_filter->setFilterKeyColumn(LinkModel::ColumnVerdict);

    lvLinks = new QTreeView(this);
    lvLinks->setObjectName(QStringLiteral("lvLinks"));
    lvLinks->setModel(m_filter);
    lvLinks->setRootIsDecorated(false);
    lvLinks->setUniformRowHeights(true);
    lvLinks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvLinks->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvLinks->setAllColumnsShowFocus(true);
    lvLinks->header()->resizeSection(LinkModel::ColumnLink, 320);
    lvLinks->header()->resizeSection(LinkModel::ColumnFinalUrl, 220);

    cbVerdict = new QComboBox(this);
    cbVerdict->setObjectName(QStringLiteral("cbVerdict"));
    cbVerdict->addItem(QStringLiteral("All verdicts"));
    // Item 0 is "All verdicts", so verdict v stands at item v + 1.
    for (int verdict = 0; verdict < velmora::VerdictCount; ++verdict) {
        const std::string_view name = velmora::VerdictName(static_cast<velmora::Verdict>(verdict));
        cbVerdict->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    auto* showLabel = new QLabel(QStringLiteral("&Show:"), this);
    showLabel->setBuddy(cbVerdict);

    const auto makeButton = [this](QPushButton*& button, const char* name, const char* caption,
                                   void (LinksView::*handler)()) {
        button = new QPushButton(QString::fromLatin1(caption), this);
        button->setObjectName(QString::fromLatin1(name));
        velmora::ConnectGuarded(this, button, &QPushButton::clicked, handler);
    };
    // The access keys must stay distinct within the window: the Show label has S, which leaves C,
    // A and T for the buttons.
    makeButton(btnCopy, "btnCopy", "&Copy", &LinksView::btnCopyClick);
    makeButton(btnSave, "btnSave", "S&ave...", &LinksView::btnSaveClick);
    makeButton(btnStop, "btnStop", "S&top", &LinksView::btnStopClick);
    // Connected only after the items are in: the first addItem moves the current index from -1 to
    // 0, which would already call the handler.
    velmora::ConnectGuarded(this, cbVerdict, &QComboBox::currentIndexChanged, &LinksView::cbVerdictChange);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, static_cast<int>(m_model->Links().Size()));
    ProgressBar->setValue(0);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto* top = new QHBoxLayout;
    top->addWidget(showLabel);
    top->addWidget(cbVerdict);
    top->addStretch(1);
    top->addWidget(btnCopy);
    top->addWidget(btnSave);
    top->addWidget(btnStop);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(ProgressBar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lvLinks, 1);
    layout->addLayout(bottom);

    auto* save = new QFileDialog(this);
    save->setObjectName(QStringLiteral("SaveDialog"));
    save->setOption(QFileDialog::DontUseNativeDialog);
    save->setAcceptMode(QFileDialog::AcceptSave);
    save->setFileMode(QFileDialog::AnyFile);
    save->setNameFilters({QString::fromLatin1(kCsvFilter), QString::fromLatin1(kJsonLinesFilter)});
    save->setWindowTitle(QStringLiteral("Save links"));
    SaveDialog = save;

    TimerResults = new QTimer(this);
    TimerResults->setObjectName(QStringLiteral("TimerResults"));
    TimerResults->setInterval(kTakeInterval);
    velmora::ConnectGuarded(this, TimerResults, &QTimer::timeout, &LinksView::TimerResultsTimer);

    // Escape closes the view as it closes the matches window; closing ends a check still running.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

// m_check must be set before the thread starts, since the thread uses it at once.
void LinksView::StartCheck(std::vector<std::string> urls, velmora::LinkCheckSettings settings) {
    m_check = std::make_unique<velmora::LinkCheck>(std::move(settings));
    m_worker = std::thread([this, urls = std::move(urls)] {
        std::string failure;
        // An exception leaving the thread's function would end the program, so the message of a
        // std::exception becomes the failure text, like the text Run returns.
        try {
            failure = m_check->Run(urls, [this](std::size_t index, const velmora::LinkResult& result) {
                const std::lock_guard lock(m_mutex);
                m_arrived.emplace_back(index, result);
            });
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // m_workerDone is set after the last result and the failure text are in place;
        // TimerResultsTimer counts on that order.
        const std::lock_guard lock(m_mutex);
        m_failure = std::move(failure);
        m_workerDone = true;
    });
    TimerResults->start();
    ShowProgress();
}

void LinksView::TimerResultsTimer() {
    std::vector<std::pair<std::size_t, velmora::LinkResult>> arrived;
    std::string failure;
    // Read before the results are taken. If the worker finishes just after this line, done is
    // false and the next tick ends the work. Read after the swap, it could be true while the last
    // results, added in between, still lay in m_arrived, and the timer would stop without them.
    const bool done = m_workerDone;
    {
        // The lock covers just the swap and a copy, so the worker is not held up while the model
        // updates. The failure is copied, not moved, because ShowProgress reads m_failure again.
        const std::lock_guard lock(m_mutex);
        arrived.swap(m_arrived);
        failure = m_failure;
    }
    m_model->SetResults(arrived);
    // m_finished must be set before the call of ShowProgress below, which adds its endings only
    // then.
    if (done) {
        TimerResults->stop();
        m_finished = true;
        btnStop->setEnabled(false);
        if (!failure.empty()) {
            lblStatus->setToolTip(DisplayText(failure));
        }
    }
    ShowProgress();
}

void LinksView::ShowProgress() {
    const std::size_t total = m_model->Links().Size();
    ProgressBar->setValue(static_cast<int>(m_model->Judged()));
    QString text = QStringLiteral("%1 of %2 links checked").arg(m_model->Judged()).arg(total);
    // A check stopped with 40 of 200 links judged ends as "40 of 200 links checked, stopped"; a
    // stop that came after the last verdict adds nothing.
    if (m_finished && m_stopped && m_model->Judged() < total) {
        text += QStringLiteral(", stopped");
    }
    // m_failure is read here without the lock, which depends on m_finished being tested first: by
    // then the worker has written it for the last time.
    if (m_finished && !m_failure.empty()) {
        text += QStringLiteral(" (") + DisplayText(m_failure) + QStringLiteral(")");
    }
    lblStatus->setText(text);
}

// Only asks the check to end. The timer runs on until the worker is done, so verdicts that still
// come in are shown.
void LinksView::btnStopClick() {
    m_stopped = true;
    btnStop->setEnabled(false);
    m_check->Stop();
}

void LinksView::cbVerdictChange() {
    const int choice = cbVerdict->currentIndex();
    // An empty pattern lets every row through. A verdict's name is escaped and anchored at both
    // ends, so that it does not also match a longer name that contains it.
    m_filter->setFilterRegularExpression(
        choice <= 0 ? QRegularExpression()
                    : QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(cbVerdict->currentText()) +
                                         QStringLiteral("$")));
}

// The selected links as lines of "link TAB verdict TAB code TAB final URL", in the order shown; all
// links shown when none is selected.
void LinksView::btnCopyClick() {
    QModelIndexList rows = lvLinks->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        for (int row = 0; row < m_filter->rowCount(); ++row) {
            rows.append(m_filter->index(row, 0));
        }
    }
    // The selection lists its rows in no promised order.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::string text;
    for (const QModelIndex& shown : rows) {
        // A shown row is a row of the filter: when only model rows 2 and 5 pass, they are shown as
        // 0 and 1, and 1 must become 5 again here.
        const auto row = static_cast<std::size_t>(m_filter->mapToSource(shown).row());
        // A link without a verdict still gets its three tabs, so each line has four fields. A code
        // of 0 or less leaves its field empty.
        const std::optional<velmora::LinkResult>& result = m_model->Result(row);
        text += m_model->Links()[row].url;
        text += '\t';
        text += result ? velmora::VerdictName(result->verdict) : std::string_view();
        text += '\t';
        text += result && result->code > 0 ? std::to_string(result->code) : std::string();
        text += '\t';
        text += result ? result->finalUrl : std::string();
        text += '\n';
    }
    PutBytesOnClipboard(text);
}

// Writes the links judged so far, all of them whatever the filter shows, in the order first found.
void LinksView::btnSaveClick() {
    // The timer keeps ticking while the dialog is open, so the report holds the verdicts present
    // when the dialog is confirmed, not when the button was clicked.
    if (velmora::RunFileDialog(*SaveDialog) != QDialog::Accepted || SaveDialog->selectedFiles().isEmpty()) {
        return;
    }
    // The filter's text tells the format, so it must be the very string given to setNameFilters.
    const bool jsonLines = SaveDialog->selectedNameFilter() == QString::fromLatin1(kJsonLinesFilter);
    const std::string chosen = QFile::encodeName(SaveDialog->selectedFiles().first()).toStdString();
    const std::string name = velmora::SaveFileName(chosen, jsonLines ? ".jsonl" : ".csv");
    // Only CSV has a header: with nothing judged yet, a CSV report is that header alone and a JSON
    // Lines report is empty.
    std::string report = jsonLines ? std::string() : std::string(velmora::CheckCsvHeader);
    const velmora::DistinctLinks& links = m_model->Links();
    for (std::size_t row = 0; row < links.Size(); ++row) {
        if (const std::optional<velmora::LinkResult>& result = m_model->Result(row)) {
            if (jsonLines) {
                velmora::AppendCheckJsonLine(report, links[row], *result);
            } else {
                velmora::AppendCheckCsvRecord(report, links[row], *result);
            }
        }
    }
    velmora::WriteFileText(report, name);
}

// Takes the links of the selected rows, or of all rows when the selection is empty. owner must not
// be null, and the selection's rows must be valid indexes into rows. The view is deleted when it
// is closed, so the returned pointer must not be used after that.
LinksView* OpenLinksView(QWidget* owner, const std::vector<velmora::ResultRow>& rows, const QItemSelection& selection) {
    velmora::DistinctLinks links;
    if (selection.isEmpty()) {
        for (const velmora::ResultRow& row : rows) {
            links.AddRow(row);
        }
    } else {
        // Ranges may come in any order. Marking the rows first adds each of them once and in table
        // order: ranges 5 to 6 and 1 to 2 give rows 1, 2, 5, 6.
        std::vector<bool> selected(rows.size(), false);
        for (const QItemSelectionRange& range : selection) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                selected[static_cast<std::size_t>(row)] = true;
            }
        }
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (selected[row]) {
                links.AddRow(rows[row]);
            }
        }
    }
    auto* view = new LinksView(std::move(links), velmora::LinkCheckSettings{}, owner);
    velmora::PlaceOverOwner(*view, *owner);
    view->show();
    return view;
}
