#include "ui/Unit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "core/containers.h"
#include "core/expansion.h"
#include "core/patterns.h"
#include "fileio/AppError.h"
#include "i18n/UnitMsgs.h"
#include "ui/ApplicationTitle.h"
#include "ui/DialogSupport.h"
#include "ui/DisplayText.h"
#include "ui/TResultCommands.h"
#include "ui/Unit2.h"

// The icons are compiled into the GUI library, a static one, whose resources must be registered by
// hand (outside any namespace).
static void RegisterIcons() {
    Q_INIT_RESOURCE(icons);
}

namespace {

constexpr const char* HomePageAddress = "https://velmora.example/";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Building the window

TFormMain::TFormMain(std::string executableFolder, QWidget* parent)
    : QMainWindow(parent),
      m_executableFolder(std::move(executableFolder)),
      m_folders(velmora::LocateProgramFolders(m_executableFolder)) {
    RegisterIcons();
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(DisplayText(std::string(velmora::ApplicationTitle)));

    CreateResultList();
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();

    TimerProcessActive = new QTimer(this);
    TimerProcessActive->setObjectName(QStringLiteral("TimerProcessActive"));
    TimerProcessActive->setInterval(100);
    connect(TimerProcessActive, &QTimer::timeout, this, [this] {
        Guarded([this] { TimerProcessActiveTimer(); });
        // A close asked for while the pass ran takes effect once the pass has ended, however it ended.
        if (m_closeWhenPassEnds && !PassInProgress()) {
            m_closeWhenPassEnds = false;
            close();
        }
    });

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    OpenDialog1->setNameFilters({QStringLiteral("Language files (*.lng)"), QStringLiteral("All files (*)")});
    // Installed, the shipped language files lie far from any folder the user works in.
    if (m_folders.installed) {
        OpenDialog1->setDirectory(QFile::decodeName(QByteArray::fromStdString(m_folders.languageFolder)));
    }

    m_commands =
        std::make_unique<TResultCommands>(*this, TResultCommandButtons{btnCopy, btnDelete, btnFind, btnSaveResults});

    // The controls a language file writes, in the order of velmora::ControlTarget; the columns,
    // which come last there, are the model's.
    m_languageTargets = {File1,          NewSearch1,   SaveResults1, Print1,       PrintSetup1,      Exit1,
                         Edit1,          Copy1,        Delete1,      SelectAll1,   Invertselection1, Find1,
                         Help1,          Index1,       Homepage1,    TechSupport1, About1,           btnNewSearch,
                         btnSaveResults, btnStartStop, btnCopy,      btnDelete,    btnFind,          btnLanguage};

    resize(688, 422 + menuBar()->sizeHint().height());

    Guarded([this] { FormCreate(); });

    FormNewSearch = new TFormNewSearch(this);
}

TFormMain::~TFormMain() {
    Guarded([this] { FormDestroy(); });
    // The rows go before the window's other parts, each through the deletion handler.
    m_model->removeRows(0, m_model->RowCount());
}

void TFormMain::CreateResultList() {
    m_model = new TResultModel(this);
    m_model->setObjectName(QStringLiteral("ResultModel"));
    m_model->SetDeletionHandler([this](velmora::ResultRow& row) { lvResultsDeletion(row); });

    lvResults = new TResultView(this);
    lvResults->setObjectName(QStringLiteral("lvResults"));
    lvResults->setModel(m_model);
    lvResults->setRootIsDecorated(false);
    lvResults->setItemsExpandable(false);
    lvResults->setUniformRowHeights(true);
    lvResults->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvResults->setSortingEnabled(false);
    lvResults->setAllColumnsShowFocus(true);
    // Paths differ mostly at their ends: a narrow column keeps the file's name in view.
    lvResults->setTextElideMode(Qt::ElideMiddle);
    lvResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvResults->header()->setSectionsClickable(false);
    lvResults->header()->setSectionsMovable(false);
    lvResults->header()->setStretchLastSection(false);
    lvResults->header()->setMinimumSectionSize(0);

    // The selection stays as visible when the list loses the focus.
    QPalette palette = lvResults->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    lvResults->setPalette(palette);
    connect(lvResults, &TResultView::RowOpened, this,
            [this](int row) { Guarded([this, row] { lvResultsOpenRow(row); }); });

    setCentralWidget(lvResults);
    velmora::ConnectGuarded(this, lvResults->selectionModel(), &QItemSelectionModel::selectionChanged,
                            &TFormMain::lvResultsSelectItem);
}

void TFormMain::CreateActions() {
    const auto makeAction = [this](QAction*& action, const char* name, const char* caption, QKeySequence shortcut,
                                   void (TFormMain::*handler)()) {
        action = new QAction(QString::fromLatin1(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        if (handler != nullptr) {
            velmora::ConnectGuarded(this, action, &QAction::triggered, handler);
        }
    };
    makeAction(NewSearch1, "NewSearch1", "&New search", QKeySequence(Qt::CTRL | Qt::Key_N),
               &TFormMain::btnNewSearchClick);
    makeAction(SaveResults1, "SaveResults1", "&Save result", QKeySequence(Qt::CTRL | Qt::Key_S),
               &TFormMain::btnSaveResultsClick);
    makeAction(Print1, "Print1", "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P), &TFormMain::Print1Click);
    makeAction(PrintSetup1, "PrintSetup1", "P&rint Setup...", QKeySequence(), &TFormMain::PrintSetup1Click);
    makeAction(Exit1, "Exit1", "E&xit", QKeySequence(), &TFormMain::Exit1Click);
    makeAction(Copy1, "Copy1", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), &TFormMain::btnCopyClick);
    makeAction(Delete1, "Delete1", "&Delete", QKeySequence(Qt::Key_Delete), &TFormMain::btnDeleteClick);
    makeAction(SelectAll1, "SelectAll1", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A),
               &TFormMain::SelectAll1Click);
    makeAction(Invertselection1, "Invertselection1", "&Invert selection", QKeySequence(Qt::CTRL | Qt::Key_I),
               &TFormMain::Invertselection1Click);
    makeAction(Find1, "Find1", "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F), &TFormMain::btnFindClick);
    // Index and About are kept hidden and disabled, so their keys do nothing.
    makeAction(Index1, "Index1", "&Index", QKeySequence(Qt::Key_F1), nullptr);
    makeAction(Homepage1, "Homepage1", "Home Page", QKeySequence(), &TFormMain::Homepage1Click);
    makeAction(TechSupport1, "TechSupport1", "Tech Support", QKeySequence(), &TFormMain::TechSupport1Click);
    makeAction(About1, "About1", "&About...", QKeySequence(Qt::CTRL | Qt::Key_F1), nullptr);
    for (QAction* hidden : {Index1, About1}) {
        hidden->setVisible(false);
        hidden->setEnabled(false);
    }
}

void TFormMain::CreateMenus() {
    const auto makeMenu = [this](const char* name, const char* caption) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(caption));
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    const auto separator = [](QMenu* menu, const char* name) {
        QAction* line = menu->addSeparator();
        line->setObjectName(QString::fromLatin1(name));
        return line;
    };
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));

    File1 = makeMenu("File1", "&File");
    File1->addAction(NewSearch1);
    File1->addAction(SaveResults1);
    separator(File1, "N2");
    File1->addAction(Print1);
    File1->addAction(PrintSetup1);
    separator(File1, "N1");
    File1->addAction(Exit1);

    Edit1 = makeMenu("Edit1", "&Edit");
    Edit1->addAction(Copy1);
    Edit1->addAction(Delete1);
    separator(Edit1, "N4");
    Edit1->addAction(SelectAll1);
    Edit1->addAction(Invertselection1);
    separator(Edit1, "N5");
    Edit1->addAction(Find1);

    Help1 = makeMenu("Help1", "&Help");
    Help1->addAction(Index1);
    separator(Help1, "N3")->setVisible(false);
    Help1->addAction(Homepage1);
    Help1->addAction(TechSupport1);
    Help1->addAction(About1);
}

QToolButton* TFormMain::AddToolButton(const char* name, const char* caption, const char* hint) {
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(TextWithoutAccessKey(QString::fromLatin1(caption)));
    button->setToolTip(QString::fromLatin1(hint));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setMinimumWidth(65);
    button->setFocusPolicy(Qt::NoFocus);
    ToolBar1->addWidget(button);
    return button;
}

void TFormMain::CreateToolBar() {
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    const auto divider = [this](const char* name) {
        ToolBar1->addSeparator()->setObjectName(QString::fromLatin1(name));
    };

    btnNewSearch = AddToolButton("btnNewSearch", "New search", "Start a new search");
    btnSaveResults = AddToolButton("btnSaveResults", "Save result", "Save the results into a file");
    divider("ToolButton9");
    btnStartStop = AddToolButton("btnStartStop", "Start", "Start/stop the current search");
    divider("ToolButton10");
    btnCopy = AddToolButton("btnCopy", "Copy", "Copy selected results to clipboard");
    btnDelete = AddToolButton("btnDelete", "Delete", "Delete selected results");
    btnFind = AddToolButton("btnFind", "Find", "Find a specific result");
    divider("ToolButton11");
    btnLanguage = AddToolButton("btnLanguage", "Language", "Choose the language");

    ToolButton8 = new QToolButton(ToolBar1);
    ToolButton8->setObjectName(QStringLiteral("ToolButton8"));
    ToolButton8->setPopupMode(QToolButton::MenuButtonPopup);
    ToolButton8->setIconSize(QSize(24, 24));
    ToolBar1->addWidget(ToolButton8)->setVisible(false);

    btnCopy->setEnabled(false);
    btnDelete->setEnabled(false);
    LoadDesignedIcons();

    velmora::ConnectGuarded(this, btnNewSearch, &QToolButton::clicked, &TFormMain::btnNewSearchClick);
    velmora::ConnectGuarded(this, btnSaveResults, &QToolButton::clicked, &TFormMain::btnSaveResultsClick);
    velmora::ConnectGuarded(this, btnStartStop, &QToolButton::clicked, &TFormMain::btnStartStopClick);
    velmora::ConnectGuarded(this, btnCopy, &QToolButton::clicked, &TFormMain::btnCopyClick);
    velmora::ConnectGuarded(this, btnDelete, &QToolButton::clicked, &TFormMain::btnDeleteClick);
    velmora::ConnectGuarded(this, btnFind, &QToolButton::clicked, &TFormMain::btnFindClick);
    velmora::ConnectGuarded(this, btnLanguage, &QToolButton::clicked, &TFormMain::btnLanguageClick);
}

void TFormMain::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    ProgressBar = new QProgressBar(bar);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setFixedWidth(150);
    ProgressBar->setTextVisible(false);
    bar->addPermanentWidget(ProgressBar);
    ProgressBar->hide();
    // The bar keeps its height whether the progress bar shows or not.
    bar->setFixedHeight(ProgressBar->sizeHint().height() + 2);
}

// ---------------------------------------------------------------------------------------------
// Start-up and shut-down

void TFormMain::FormCreate() {
    SetRunning(false);
    LoadSettings();
    setAcceptDrops(true);
    RecreateImageList32();
    velmora::BuildLinkPatterns();
}

void TFormMain::LoadSettings() {
    velmora::LoadSettings(m_settings, m_folders.settingsFolder, this, m_folders.languageFolder);
}

void TFormMain::SaveSettings() {
    velmora::SaveSettings(m_settings, m_folders.settingsFolder);
}

void TFormMain::LoadDesignedIcons() {
    const std::array<std::pair<QToolButton*, const char*>, 8> icons{{
        {btnNewSearch, ":/icons/newsearch.svg"},
        {btnSaveResults, ":/icons/save.svg"},
        {btnStartStop, ":/icons/startstop.svg"},
        {btnCopy, ":/icons/copy.svg"},
        {btnDelete, ":/icons/delete.svg"},
        {btnFind, ":/icons/find.svg"},
        {btnLanguage, ":/icons/language.svg"},
        {ToolButton8, ":/icons/clipboard.svg"},
    }};
    for (const auto& [button, file] : icons) {
        button->setIcon(QIcon(QString::fromLatin1(file)));
    }
}

void TFormMain::RecreateImageList32() {
    const std::array<QToolButton*, 8> buttons{btnNewSearch, btnSaveResults, btnStartStop, btnCopy,
                                              btnDelete,    btnFind,        btnLanguage,  ToolButton8};
    // Every icon is drawn once in 32-bit colour before any is replaced, so that a failure changes
    // nothing: the designed icons stay.
    std::array<QIcon, buttons.size()> recreated;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const QImage image = buttons[i]
                                 ->icon()
                                 .pixmap(QSize(24, 24), devicePixelRatio())
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            throw velmora::AppError("Invalid ImageList");
        }
        recreated[i] = QIcon(QPixmap::fromImage(image));
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setIcon(recreated[i]);
    }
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

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        Guarded([this] { FormShow(); });
    }
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // A pass under way is not cut short: the window stays usable and closes when the pass ends.
    if (PassInProgress()) {
        m_closeWhenPassEnds = true;
        event->ignore();
        return;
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

    // Consecutive members of one archive are read on from one open archive.
    velmora::ContainerReader containers;
    PassEvents events(*lvResults);
    // Rows are taken by position and the count is read afresh each time, so that rows added while
    // the pass processes messages are reached too. No row can leave the list while a pass is in
    // progress (Delete refuses), so a position stays the same row.
    for (int index = 0; index < m_model->RowCount(); ++index) {
        if (!m_running) {
            return;
        }
        if (!m_model->Row(index).IsPending()) {
            continue;
        }
        m_model->Row(index).statusText = velmora::Messages().msgExtracting;
        m_model->NotifyRowChanged(index, TResultModel::ColumnStatus, TResultModel::ColumnStatus);
        events.Process(index);
        if (index >= m_model->RowCount()) {
            break;
        }
        // A failure leaves the pass here: the row stays marked, Running stays set and the timer off.
        velmora::SearchPendingRow(m_model->Row(index), &containers);
        m_model->NotifyRowChanged(index, TResultModel::ColumnMatchesFound, TResultModel::ColumnStatus);
        events.Process(index);
    }
    SetRunning(false);
}

// ---------------------------------------------------------------------------------------------
// New search and dropped files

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
    // Made in one block of the right size and inserted in one go (100,000 rows are 20 MB).
    std::vector<velmora::ResultRow> rows;
    rows.reserve(paths.size());
    for (std::string& path : paths) {
        if (extractDepth == 0) {
            rows.push_back(velmora::NewResultRow(std::move(path), pattern));
            continue;
        }
        // An archive stands for its members, in its place.
        velmora::ListContainerRows(path, extractDepth, [&](velmora::ContainerRow found) {
            velmora::ResultRow& row = rows.emplace_back(velmora::NewResultRow(std::move(found.caption), pattern));
            row.extractDepth = extractDepth;
            row.member = std::move(found.member);
        });
    }
    m_model->AppendRows(std::move(rows));
}

void TFormMain::btnNewSearchClick() {
    FormNewSearch->ApplyCaptions(velmora::Messages());
    if (FormNewSearch->exec() != QDialog::Accepted) {
        return;
    }
    const std::string pattern = velmora::PatternForSearchType(FormNewSearch->SearchType(), FormNewSearch->CustomText());
    const int extractDepth = FormNewSearch->ExtractDepth();
    // The rows of one search go into the list in one insertion; they are all in before anything
    // else can happen, since the expansion lets no message through. Rows found before a failing
    // error line stay, as they would had each been appended at once.
    std::vector<std::string> paths;
    std::string summary;
    try {
        summary =
            velmora::ExpandEntries(FormNewSearch->Entries(), pattern,
                                   [&paths](const std::string& path, const std::string&) { paths.push_back(path); });
    } catch (...) {
        QueueFiles(std::move(paths), pattern, extractDepth);
        throw;
    }
    QueueFiles(std::move(paths), pattern, extractDepth);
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
        FormNewSearch != nullptr ? FormNewSearch->CustomText() : std::string());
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
