// The building of the main window: its result list, actions, menus, tool bar, status bar, icons and
// the language file dialog. What the window does is in Unit1.cpp.
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "fileio/AppError.h"
#include "ui/ApplicationTitle.h"
#include "ui/DisplayText.h"
#include "ui/Unit1.h"

// The icons are compiled into the GUI library, a static one, whose resources must be registered by
// hand (outside any namespace).
static void RegisterIcons() {
    // The macro refers by name to a function generated for the resource collection, so the linker
    // keeps that object from the static library. Without it the ":/icons/..." paths used below
    // would find nothing.
    Q_INIT_RESOURCE(icons);
}

// The window's parts, built as the window is constructed; its behaviour is in Unit1.cpp.
void TFormMain::SetupUi() {
    RegisterIcons();
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(DisplayText(std::string(velmora::ApplicationTitle)));
    // The program's icon; the dialogs and boxes owned by the window take it from here.
    setWindowIcon(QIcon(QStringLiteral(":/icons/velmora.svg")));

    // The order of these calls matters: the menus take in the actions, and the tool bar connects
    // StartStop1 to its button, so CreateActions runs before both. The language targets below copy
    // the pointers as they stand, so the menus, actions and tool buttons have to exist by then.
    CreateResultList();
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreateLanguageDialog();

    // The controls a language file writes, in the order of velmora::ControlTarget; the columns,
    // which come last there, are the model's.
    m_languageTargets = {File1,          NewSearch1,   SaveResults1, Print1,       PrintSetup1,      Exit1,
                         Edit1,          Copy1,        Delete1,      SelectAll1,   Invertselection1, Find1,
                         Help1,          Index1,       Homepage1,    TechSupport1, About1,           btnNewSearch,
                         btnSaveResults, btnStartStop, btnCopy,      btnDelete,    btnFind,          btnLanguage};

    RetranslateUi();
    // The menu bar's height comes on top of 422 pixels for the rest, and is asked for once the
    // menus are filled. A menu bar that wants 22 pixels gives a window of 688 by 444.
    resize(688, 422 + menuBar()->sizeHint().height());
}

// Sets the texts that go through Qt's own translation with tr(), unlike the captions reached
// through m_languageTargets. It creates nothing, so it can be called again, but the tool buttons
// and ContinueOnError1 must exist.
void TFormMain::RetranslateUi() {
    btnNewSearch->setToolTip(tr("Start a new search"));
    btnSaveResults->setToolTip(tr("Save the results into a file"));
    btnStartStop->setToolTip(tr("Start/stop the current search (F5)"));
    btnCopy->setToolTip(tr("Copy selected results to clipboard"));
    btnDelete->setToolTip(tr("Delete selected results"));
    btnFind->setToolTip(tr("Find a specific result"));
    btnLanguage->setToolTip(tr("Choose the language"));
    ContinueOnError1->setText(tr("&Go on after read errors"));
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
    // With no scroll bar and no stretched last column, nothing here fits the columns to the view;
    // their widths have to be set so that they do not run past its right edge.
    lvResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvResults->header()->setSectionsClickable(false);
    lvResults->header()->setSectionsMovable(false);
    lvResults->header()->setStretchLastSection(false);
    // Zero lets code make a column as narrow as it likes; otherwise the header would hold it at a
    // minimum taken from the style.
    lvResults->header()->setMinimumSectionSize(0);

    // The selection stays as visible when the list loses the focus.
    QPalette palette = lvResults->palette();
    // Copies the highlight colours of the active state over those of the inactive one. The palette
    // is a copy, so the change shows once it is set on the view again.
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    lvResults->setPalette(palette);
    connect(lvResults, &TResultView::RowOpened, this,
            [this](int row) { Guarded([this, row] { lvResultsOpenRow(row); }); });

    setCentralWidget(lvResults);
    // The selection model came with setModel above, so this connection has to follow that call.
    // Setting a model again would give the view a new selection model, and this connection would
    // stay with the old one.
    velmora::ConnectGuarded(this, lvResults->selectionModel(), &QItemSelectionModel::selectionChanged,
                            &TFormMain::lvResultsSelectItem);
}

void TFormMain::CreateActions() {
    // Makes an action owned by the window and stores it in the member passed by reference. An
    // empty key sequence means no shortcut, and a null handler leaves the action unconnected.
    // Ownership alone does not make a shortcut work: the action must also be added to a menu or a
    // widget.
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
    makeAction(CheckLinks1, "CheckLinks1", "Check &links", QKeySequence(), &TFormMain::CheckLinks1Click);
    makeAction(ContinueOnError1, "ContinueOnError1", "", QKeySequence(), &TFormMain::ContinueOnError1Click);
    // Qt flips the check mark before it emits triggered, so the handler finds the new state in
    // isChecked().
    ContinueOnError1->setCheckable(true);
    // F5 presses the Start/Stop button, wherever the focus is in the window.
    makeAction(StartStop1, "StartStop1", "", QKeySequence(Qt::Key_F5), nullptr);
    StartStop1->setShortcutContext(Qt::WindowShortcut);
    // StartStop1 is in no menu, so it has to be added to the window itself for its key to work.
    addAction(StartStop1);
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
    separator(Edit1, "N6");
    Edit1->addAction(CheckLinks1);
    Edit1->addAction(ContinueOnError1);

    Help1 = makeMenu("Help1", "&Help");
    Help1->addAction(Index1);
    // Index1 above this line is hidden, so the line would have nothing to divide.
    separator(Help1, "N3")->setVisible(false);
    Help1->addAction(Homepage1);
    Help1->addAction(TechSupport1);
    Help1->addAction(About1);
}

// Needs ToolBar1 to exist. The button joins the end of the tool bar, so the order of the calls is
// the order on the screen.
QToolButton* TFormMain::AddToolButton(const char* name, const char* caption) {
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(TextWithoutAccessKey(QString::fromLatin1(caption)));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setMinimumWidth(65);
    // A click leaves the keyboard focus where it was, for instance in the result list, so the keys
    // go on working there.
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
    // A main window offers a context menu in which tool bars can be switched off. Hiding the
    // toggle action here and refusing the context menu below keep the user from losing the tool
    // bar that way.
    ToolBar1->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    const auto divider = [this](const char* name) {
        ToolBar1->addSeparator()->setObjectName(QString::fromLatin1(name));
    };

    btnNewSearch = AddToolButton("btnNewSearch", "New search");
    btnSaveResults = AddToolButton("btnSaveResults", "Save result");
    divider("ToolButton9");
    btnStartStop = AddToolButton("btnStartStop", "Start");
    divider("ToolButton10");
    btnCopy = AddToolButton("btnCopy", "Copy");
    btnDelete = AddToolButton("btnDelete", "Delete");
    btnFind = AddToolButton("btnFind", "Find");
    divider("ToolButton11");
    btnLanguage = AddToolButton("btnLanguage", "Language");

    ToolButton8 = new QToolButton(ToolBar1);
    ToolButton8->setObjectName(QStringLiteral("ToolButton8"));
    ToolButton8->setPopupMode(QToolButton::MenuButtonPopup);
    ToolButton8->setIconSize(QSize(24, 24));
    // The visibility of a widget in a tool bar belongs to the action that addWidget returns, so
    // the action is hidden and not the button.
    ToolBar1->addWidget(ToolButton8)->setVisible(false);

    btnCopy->setEnabled(false);
    btnDelete->setEnabled(false);
    // Comes after ToolButton8 is made, since that button gets an icon too, although it is hidden.
    LoadDesignedIcons();

    velmora::ConnectGuarded(this, btnNewSearch, &QToolButton::clicked, &TFormMain::btnNewSearchClick);
    velmora::ConnectGuarded(this, btnSaveResults, &QToolButton::clicked, &TFormMain::btnSaveResultsClick);
    velmora::ConnectGuarded(this, btnStartStop, &QToolButton::clicked, &TFormMain::btnStartStopClick);
    // The key goes through click() and not straight to the handler, so it does nothing while the
    // button is disabled, and the handler still runs through the guarded connection above.
    connect(StartStop1, &QAction::triggered, btnStartStop, &QToolButton::click);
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
    // Without an explicit hide the progress bar would appear along with the window.
    ProgressBar->hide();
    // The bar keeps its height whether the progress bar shows or not.
    bar->setFixedHeight(ProgressBar->sizeHint().height() + 2);
}

void TFormMain::CreateLanguageDialog() {
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile lets the user type the name of a file that does not exist, so whoever opens the
    // chosen file has to cope with a missing one.
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    OpenDialog1->setNameFilters({QStringLiteral("Language files (*.lng)"), QStringLiteral("All files (*)")});
    // Installed, the shipped language files lie far from any folder the user works in.
    if (m_folders.installed) {
        // The folder is held as bytes in the encoding of file names, which decodeName turns into
        // text. When m_folders.installed is false, the dialog keeps its own starting folder.
        OpenDialog1->setDirectory(QFile::decodeName(QByteArray::fromStdString(m_folders.languageFolder)));
    }
}

// Needs the registered resources and the eight buttons, ToolButton8 included. A button added here
// belongs in the array of RecreateImageList32 as well, or its icon will not be redrawn there.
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

// Works in two passes: the first collects the new icons in a local array, the second hands them to
// the buttons. If the sixth icon fails, the five finished ones go away with the array and the
// buttons keep what they had.
void TFormMain::RecreateImageList32() {
    const std::array<QToolButton*, 8> buttons{btnNewSearch, btnSaveResults, btnStartStop, btnCopy,
                                              btnDelete,    btnFind,        btnLanguage,  ToolButton8};
    // Every icon is drawn once in 32-bit colour before any is replaced, so that a failure changes
    // nothing: the designed icons stay.
    std::array<QIcon, buttons.size()> recreated;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // The size is in device-independent pixels: at a ratio of 2, the 24 by 24 icon is drawn
        // with 48 by 48 pixels and stays sharp.
        const QImage image = buttons[i]
                                 ->icon()
                                 .pixmap(QSize(24, 24), devicePixelRatio())
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A missing icon gives a null pixmap, which stays null through both conversions, so one
        // test at the end covers it and a failed conversion alike.
        if (image.isNull()) {
            throw velmora::AppError("Invalid ImageList");
        }
        recreated[i] = QIcon(QPixmap::fromImage(image));
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setIcon(recreated[i]);
    }
}
