#include "ui/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "core/PlannedRows.h"
#include "core/containers.h"
#include "core/expansion.h"
#include "core/patterns.h"
#include "fileio/Paths.h"
#include "i18n/UnitMsgs.h"
#include "ui/DialogSupport.h"
#include "ui/DisplayText.h"
#include "ui/LinksView.h"
#include "ui/TFindDialog.h"
#include "ui/TResultCommands.h"
#include "ui/Unit2.h"

namespace {

// settings.ini remembers the New Search dialog's "Tidy links" under this key ("1": on).
constexpr const char* TidyLinksKey = "TidyLinks";

constexpr const char* HomePageAddress = "https://velmora.example/";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start-up and shut-down

TFormMain::TFormMain(std::string executableFolder, QWidget* parent)
    : QMainWindow(parent),
      m_executableFolder(std::move(executableFolder)),
      m_folders(velmora::LocateProgramFolders(m_executableFolder)) {
    SetupUi();

    TimerProcessActive = new QTimer(this);
    TimerProcessActive->setObjectName(QStringLiteral("TimerProcessActive"));
    TimerProcessActive->setInterval(100);
    connect(TimerProcessActive, &QTimer::timeout, this, [this] { Guarded([this] { TimerProcessActiveTimer(); }); });

    // Delete refuses while the search runs, and while a stopped pass still finishes the row in hand.
    m_commands = std::make_unique<TResultCommands>(
        *m_model, *lvResults, *this, [this] { return m_running || PassInProgress(); },
        TResultCommandButtons{btnCopy, btnDelete, btnFind, btnSaveResults});
    velmora::ConnectGuarded(this, &m_commands->FindDialog(), &TFindDialog::FindNext, &TFormMain::FindDialog1Find);

    Guarded([this] { FormCreate(); });

    FormNewSearch = new TFormNewSearch(this);
    FormNewSearch->SetTidyLinks(m_settings && m_settings->list.Value(TidyLinksKey) == "1");
}

TFormMain::~TFormMain() {
    Guarded([this] { FormDestroy(); });
    // The rows go before the window's other parts, each through the deletion handler.
    m_model->removeRows(0, m_model->Size());
}

void TFormMain::FormCreate() {
    SetRunning(false);
    LoadSettings();
    setAcceptDrops(true);
    RecreateImageList32();
    velmora::BuildLinkPatterns();
}

void TFormMain::LoadSettings() {
    // The window's own settings hold whether the language file loads or fails.
    try {
        velmora::LoadSettings(m_settings, m_folders.settingsFolder, this, m_folders.languageFolder);
    } catch (...) {
        ReadOwnSettings();
        throw;
    }
    ReadOwnSettings();
}

namespace {

constexpr const char* ContinueOnErrorKey = "ContinueOnError";

}  // namespace

void TFormMain::ReadOwnSettings() {
    ContinueOnError1->setChecked(m_settings && m_settings->list.Value(ContinueOnErrorKey) == "1");
}

bool TFormMain::ContinuesOnError() const {
    return ContinueOnError1->isChecked();
}

void TFormMain::ContinueOnError1Click() {
    if (!m_settings) {
        m_settings.emplace();
    }
    // Off is the default and writes no line, so that the file stays as it was without the choice.
    m_settings->list.SetValue(ContinueOnErrorKey, ContinueOnError1->isChecked() ? "1" : "");
}

void TFormMain::RememberTidyLinks(bool tidy) {
    if (!m_settings) {
        m_settings.emplace();
    }
    // As with ContinueOnError, off writes no line.
    m_settings->list.SetValue(TidyLinksKey, tidy ? "1" : "");
}

void TFormMain::SaveSettings() {
    velmora::SaveSettings(m_settings, m_folders.settingsFolder);
}

void TFormMain::FormShow() {
    resize(width() + 1, height());
    const QRect screenArea = screen()->geometry();
    const QRect frame = frameGeometry();
    move(screenArea.left() + (screenArea.width() - frame.width()) / 2,
         screenArea.top() + (screenArea.height() - frame.height()) / 2);
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TFormMain::FormDestroy() {
    SaveSettings();
}

void TFormMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        RetranslateUi();
    }
    QMainWindow::changeEvent(event);
}

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        Guarded([this] { FormShow(); });
    }
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // Closing ends the program at once, also during a pass: the pass stops where it is, and a file
    // searched on a thread of its own is left to run out while the settings are written.
    if (PassInProgress()) {
        m_closing = true;
        m_rowSearch.GiveUp();
    }
    QMainWindow::closeEvent(event);
}

void TFormMain::Exit1Click() {
    close();
}

void TFormMain::Homepage1Click() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(HomePageAddress)));
}

void TFormMain::TechSupport1Click() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(HomePageAddress) + QStringLiteral("support/")));
}

// The links of the selected rows (of all rows when none is selected) in a window of their own.
void TFormMain::CheckLinks1Click() {
    OpenLinksView(this, Model().Rows(), lvResults->selectionModel()->selection());
}

// ---------------------------------------------------------------------------------------------
// Captions from a language file

void TFormMain::SetControlText(velmora::ControlTarget target, const std::string& text) {
    const QString caption = DisplayText(text);
    const int index = static_cast<int>(target);
    const int firstColumn = static_cast<int>(velmora::ControlTarget::ColumnFilename);
    if (index >= firstColumn) {
        m_model->SetColumnCaption(static_cast<TResultModel::Column>(index - firstColumn), caption);
        return;
    }
    QObject* control = m_languageTargets[static_cast<size_t>(index)];
    if (auto* menu = qobject_cast<QMenu*>(control)) {
        menu->setTitle(caption);
    } else if (auto* action = qobject_cast<QAction*>(control)) {
        action->setText(caption);
    } else if (auto* button = qobject_cast<QToolButton*>(control)) {
        // A marker on a tool bar button would take the Alt key its menu title owns.
        button->setText(TextWithoutAccessKey(caption));
    }
}

void TFormMain::SetLanguageLocale(const std::string& localeName) {
    velmora::InstallQtTranslations(DisplayText(localeName));
}

void TFormMain::btnLanguageClick() {
    if (velmora::RunFileDialog(*OpenDialog1) != QDialog::Accepted) {
        return;
    }
    const QStringList chosen = OpenDialog1->selectedFiles();
    if (chosen.isEmpty()) {
        return;
    }
    const std::string path = velmora::FullPath(QFile::encodeName(chosen.first()).toStdString());
    if (!m_settings) {
        m_settings.emplace();
    }
    // Recorded before the file is read, so that a file that fails is still tried at the next start.
    m_settings->list.SetValue("LanguageFile", path);
    velmora::ApplyLanguage(path, this);
}

// ---------------------------------------------------------------------------------------------
// Rows and the extraction pass

void TFormMain::AddResultRow(const std::string& path, const std::string& pattern) {
    m_model->AppendRow(velmora::NewResultRow(path, pattern));
}

void TFormMain::lvResultsDeletion(velmora::ResultRow& row) {
    row.matches.reset();
}

void TFormMain::SetRunning(bool running) {
    m_running = running;
    btnStartStop->setText(
        TextWithoutAccessKey(DisplayText(running ? velmora::Messages().Stop : velmora::Messages().Start)));
    if (m_running && !TimerProcessActive->isActive()) {
        TimerProcessActive->start();
    }
}

void TFormMain::btnStartStopClick() {
    SetRunning(!m_running);
}

void TFormMain::TimerProcessActiveTimer() {
    // The timer can be started again while a pass waits in its message processing (Stop, then
    // Start). That pass goes on by itself and reaches every pending row, so no second pass runs
    // inside it; the timer stays on and its next tick after that pass finds the work done.
    if (PassInProgress()) {
        return;
    }
    ExtractionPass();
}

namespace {

// How long the pass may go on without handing the window's input to the event loop: well below a
// delay a user notices.
constexpr qint64 kInputIntervalNs = 10'000'000;

// Between its steps the pass lets the window take what has happened: the full event loop, which
// asks the window system for input, for a row on screen, so that its status shows while its file is
// searched, and at least every kInputIntervalNs; otherwise only the events posted by the program
// itself (a queued click, a repaint), which costs no system call. Over 100,000 small files the
// full loop after every step took as long as a third of the search.
class PassEvents {
public:
    explicit PassEvents(const TResultView& list) : m_list(list), m_shown(list.RowsOnScreen()) { m_sinceInput.start(); }

    void Process(int row) {
        if (m_shown.Holds(row) || m_sinceInput.nsecsElapsed() >= kInputIntervalNs) {
            QCoreApplication::processEvents();
            m_sinceInput.restart();
            // Scrolling and resizing happen only in the full event loop, so the rows on screen stay those.
            m_shown = m_list.RowsOnScreen();
        } else {
            QCoreApplication::sendPostedEvents();
        }
    }

private:
    const TResultView& m_list;
    TResultView::RowRange m_shown;
    QElapsedTimer m_sinceInput;
};

}  // namespace

void TFormMain::ExtractionPass() {
    struct PassDepth {
        int& depth;
        explicit PassDepth(int& d) : depth(d) { ++depth; }
        ~PassDepth() { --depth; }
    } passDepth(m_passDepth);

    TimerProcessActive->stop();
    lvResults->selectionModel()->clearSelection();
    lvResults->selectionModel()->clearCurrentIndex();

    // Consecutive members of one archive are read on from one open archive. A search left to run
    // out on a thread of its own (the program ends) keeps the reader alive as long as it needs it.
    const auto containers = std::make_shared<velmora::ContainerReader>();
    PassEvents events(*lvResults);
    // Rows are taken by position and the count is read afresh each time, so that rows added while
    // the pass processes messages are reached too. No row can leave the list while a pass is in
    // progress (Delete refuses), so a position stays the same row.
    for (int index = 0; index < m_model->Size(); ++index) {
        if (!m_running || m_closing) {
            return;
        }
        if (!m_model->Row(index).IsPending()) {
            continue;
        }
        m_model->Row(index).statusText = velmora::Messages().msgExtracting;
        m_model->NotifyRowChanged(index, TResultModel::ColumnStatus, TResultModel::ColumnStatus);
        events.Process(index);
        if (m_closing) {
            return;
        }
        if (index >= m_model->Size()) {
            break;
        }
        if (SearchRow(index, containers) == TRowSearch::Outcome::GivenUp) {
            return;
        }
        m_model->NotifyRowChanged(index, TResultModel::ColumnMatchesFound, TResultModel::ColumnStatus);
        events.Process(index);
    }
    SetRunning(false);
}

TRowSearch::Outcome TFormMain::SearchRow(int index, const std::shared_ptr<velmora::ContainerReader>& containers) {
    const uint32_t started = velmora::TickCount();
    try {
        // The event loop may run while a large file is searched; the row stays at its position.
        const auto row = [this, index]() -> velmora::ResultRow& { return m_model->Row(index); };
        if (m_rowSearch.Search(row, containers) == TRowSearch::Outcome::GivenUp) {
            return TRowSearch::Outcome::GivenUp;
        }
    } catch (const std::exception& error) {
        // A failure leaves the pass here: the row stays marked, Running stays set and the timer off.
        // Unless the user asked to go on: then the row is finished with its error and the pass goes on.
        if (!ContinuesOnError()) {
            throw;
        }
        FinishFailedRow(m_model->Row(index), error.what(), velmora::TickCount() - started);
        return TRowSearch::Outcome::Searched;
    }
    // Written here, on the window thread, which alone writes the message table.
    m_model->Row(index).statusText = velmora::Messages().msgDone;
    return TRowSearch::Outcome::Searched;
}

void TFormMain::FinishFailedRow(velmora::ResultRow& row, const std::string& message, uint32_t elapsed) {
    row.countText = "0";
    row.matches.emplace();
    // A row whose search works out places has them, for its no matches, as every searched row does.
    if (row.detail != velmora::MatchDetail::None) {
        row.places.emplace(row.detail == velmora::MatchDetail::PlacesAndContext);
    }
    row.elapsedText = velmora::FormatElapsedTime(elapsed);
    row.statusText = tr("Error:").toLocal8Bit().toStdString() + " " + message;
    row.failure = message;
}

// ---------------------------------------------------------------------------------------------
// New search and dropped files

// While a search is composed (the walk of a large tree takes seconds and lets no message through),
// the wait cursor shows, the status bar's progress bar runs and the window is painted again now and
// then, so that it never looks hung.
class ComposingFeedback {
public:
    ComposingFeedback(QWidget& window, QProgressBar& bar) : m_window(window), m_bar(bar) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_bar.setRange(0, kSteps);
        m_bar.setValue(0);
        m_bar.setVisible(true);
        m_window.repaint();
        m_sincePaint.start();
    }
    ~ComposingFeedback() {
        m_bar.setVisible(false);
        QApplication::restoreOverrideCursor();
    }
    ComposingFeedback(const ComposingFeedback&) = delete;
    ComposingFeedback& operator=(const ComposingFeedback&) = delete;

    // Called for every file found: moves the bar on and paints the window every kPaintIntervalMs.
    void FileFound() {
        if (!m_sincePaint.hasExpired(kPaintIntervalMs)) {
            return;
        }
        m_bar.setValue(m_bar.value() == kSteps ? 0 : m_bar.value() + 1);
        m_window.repaint();
        m_sincePaint.restart();
    }

private:
    static constexpr int kSteps = 10;
    static constexpr qint64 kPaintIntervalMs = 100;
    QWidget& m_window;
    QProgressBar& m_bar;
    QElapsedTimer m_sincePaint;
};

void TFormMain::ShowErrorSummary(const std::string& summary) {
    QMessageBox box(QMessageBox::Information, DisplayText(velmora::Messages().titleErrorSummary), DisplayText(summary),
                    QMessageBox::Ok, this);
    // Every line quotes a path, and a file name may look like markup.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A summary of many paths scrolls inside the box, so that its OK button stays on the screen.
    velmora::FitTextOnScreen(box);
    box.exec();
}

void TFormMain::QueueFiles(std::vector<std::string> paths, const std::string& pattern, int extractDepth) {
    std::vector<velmora::PlannedRow> planned;
    velmora::PlanRows(paths, extractDepth, planned);
    paths = {};
    // Made in one block of the right size and inserted in one go (100,000 rows are 20 MB).
    std::vector<velmora::ResultRow> rows;
    rows.reserve(planned.size());
    for (const velmora::PlannedRow& row : planned) {
        rows.push_back(velmora::MakePendingRow(row, pattern, extractDepth));
    }
    m_model->AppendRows(std::move(rows));
}

void TFormMain::btnNewSearchClick() {
    FormNewSearch->ApplyCaptions(velmora::Messages());
    if (FormNewSearch->exec() != QDialog::Accepted) {
        return;
    }
    RememberTidyLinks(FormNewSearch->TidyLinks());
    const std::string pattern = velmora::PatternForSearchType(FormNewSearch->SearchType(), FormNewSearch->CustomText(),
                                                              FormNewSearch->Choices());
    const int extractDepth = FormNewSearch->ExtractDepth();
    // The rows of one search go into the list in one insertion; they are all in before anything
    // else can happen, since the expansion lets no message through. Rows found before a failing
    // error line stay, as they would had each been appended at once.
    std::vector<std::string> paths;
    std::string summary;
    {
        ComposingFeedback feedback(*this, *ProgressBar);
        try {
            summary = velmora::ExpandEntries(FormNewSearch->Entries(), pattern,
                                             [&paths, &feedback](const std::string& path, const std::string&) {
                                                 paths.push_back(path);
                                                 feedback.FileFound();
                                             });
        } catch (...) {
            QueueFiles(std::move(paths), pattern, extractDepth);
            throw;
        }
        QueueFiles(std::move(paths), pattern, extractDepth);
    }
    if (!summary.empty()) {
        ShowErrorSummary(summary);
    }
    if (!m_running) {
        SetRunning(true);
    }
}

void TFormMain::ShowProgress(int action, int maximum) {
    switch (action) {
        case 0:
            ProgressBar->setRange(0, maximum);
            ProgressBar->setValue(0);
            ProgressBar->setVisible(true);
            ProgressBar->repaint();
            break;
        case 1:
            ProgressBar->setVisible(false);
            break;
        case 2:
            ProgressBar->setValue(ProgressBar->value() + 1);
            break;
        default:
            break;
    }
}

void TFormMain::WMDropFiles(const std::vector<std::string>& paths) {
    const velmora::DroppedFiles dropped = velmora::CollectDroppedFiles(paths);
    if (!dropped.errorSummary.empty()) {
        ShowErrorSummary(dropped.errorSummary);
    }
    const int count = static_cast<int>(dropped.files.size());
    ShowProgress(0, count);
    for (int i = 0; i < count; ++i) {
        ShowProgress(2);
    }
    ShowProgress(1);

    // Dropped files are searched like a search's entries, under the type the New Search dialog
    // holds at this moment.
    const std::string pattern = velmora::PatternForSearchType(
        FormNewSearch != nullptr ? FormNewSearch->SearchType() : velmora::DefaultSearchType,
        FormNewSearch != nullptr ? FormNewSearch->CustomText() : std::string(),
        FormNewSearch != nullptr ? FormNewSearch->Choices() : velmora::SearchChoices{});
    QueueFiles(dropped.files, pattern, FormNewSearch != nullptr ? FormNewSearch->ExtractDepth() : 0);
    if (!m_running) {
        SetRunning(true);
    }
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TFormMain::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        }
    }
    event->acceptProposedAction();
    Guarded([this, &paths] { WMDropFiles(paths); });
}

// ---------------------------------------------------------------------------------------------
// The commands on the result list

void TFormMain::lvResultsSelectItem() {
    m_commands->SelectionChanged();
}

void TFormMain::btnCopyClick() {
    m_commands->Copy();
}

void TFormMain::btnDeleteClick() {
    m_commands->Delete();
}

void TFormMain::SelectAll1Click() {
    m_commands->SelectAll();
}

void TFormMain::Invertselection1Click() {
    m_commands->InvertSelection();
}

void TFormMain::btnFindClick() {
    m_commands->ShowFindDialog();
}

void TFormMain::FindDialog1Find() {
    m_commands->FindNext();
}

void TFormMain::btnSaveResultsClick() {
    m_commands->SaveResult();
}

void TFormMain::Print1Click() {
    m_commands->Print();
}

void TFormMain::PrintSetup1Click() {
    m_commands->PrintSetup();
}
