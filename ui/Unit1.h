// The main window: tool bar, menus, the result list and its status bar; start-up and shut-down; the
// timer-driven extraction pass; dropped files; the language button; and the New search command.
// Unit1Layout.cpp builds the window's parts, Unit1.cpp holds what the window does.
#pragma once

#include <QMainWindow>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "i18n/Language.h"
#include "i18n/ProgramFolders.h"
#include "i18n/Settings.h"
#include "ui/ErrorGuard.h"
#include "ui/TResultModel.h"
#include "ui/TResultView.h"
#include "ui/TRowSearch.h"

class QAction;
class QFileDialog;
class QMenu;
class QProgressBar;
class QTimer;
class QToolBar;
class QToolButton;
class MatchesWindow;
class TFormNewSearch;
class TResultCommands;

class TFormMain final : public QMainWindow, public velmora::LanguageTargets {
    Q_OBJECT

public:
    // executableFolder: the folder of the program (bytes), which tells where settings.ini lives and
    // where the shipped language files lie.
    explicit TFormMain(std::string executableFolder, QWidget* parent = nullptr);
    ~TFormMain() override;

    // What the tests work on.
    TResultModel& Model() { return *m_model; }
    TResultView* ResultList() { return lvResults; }
    TFormNewSearch* NewSearchForm() { return FormNewSearch; }
    bool Running() const { return m_running; }
    // True while an extraction pass is under way, also while it waits in its message processing.
    bool PassInProgress() const { return m_passDepth > 0; }
    const std::string& ExecutableFolder() const { return m_executableFolder; }
    const velmora::ProgramFolders& Folders() const { return m_folders; }
    const std::optional<velmora::Settings>& SettingsList() const { return m_settings; }
    // The commands on the result list, with what they keep between uses (their dialogs, the printer).
    TResultCommands& ResultCommands() { return *m_commands; }
    // Runs body as a handler of this window: a failure shows the standard error box.
    template <class Body>
    bool Guarded(Body&& body) noexcept;

    // The operations of the window.
    void SetRunning(bool running);
    void AddResultRow(const std::string& path, const std::string& pattern);
    // Action 0 shows the status bar's progress bar with the range 0..maximum, 1 hides it, 2 steps it.
    void ShowProgress(int action, int maximum = 0);
    // Tests and expands dropped paths (bytes, in drop order), shows the summary box and the progress,
    // and queues the files found under the New Search dialog's current search type.
    void WMDropFiles(const std::vector<std::string>& paths);
    void SetControlText(velmora::ControlTarget target, const std::string& text) override;
    // Qt's own texts (standard buttons, file dialogs, key names) follow the language file's locale.
    void SetLanguageLocale(const std::string& localeName) override;

    // Event handlers, named after the control and the event.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void btnNewSearchClick();
    void btnSaveResultsClick();
    void btnStartStopClick();
    void btnCopyClick();
    void btnDeleteClick();
    void btnFindClick();
    void FindDialog1Find();
    void btnLanguageClick();
    void Print1Click();
    void PrintSetup1Click();
    void Exit1Click();
    void SelectAll1Click();
    void Invertselection1Click();
    void Homepage1Click();
    void TechSupport1Click();
    void CheckLinks1Click();
    void lvResultsSelectItem();
    void lvResultsDeletion(velmora::ResultRow& row);
    // Shows the matches of the row in the matches window (made at first use).
    void lvResultsOpenRow(int row);
    MatchesWindow* MatchesForm() const { return FormMatches; }
    void TimerProcessActiveTimer();
    void ContinueOnError1Click();
    // Whether a file that cannot be read or searched finishes its row with the error, so that the
    // pass goes on (Edit > Go on after read errors), instead of halting the pass.
    bool ContinuesOnError() const;
    // What searches the rows of a pass, and where tests put a search of their own.
    TRowSearch& RowSearch() { return m_rowSearch; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Builds the window's parts (Unit1Layout.cpp).
    void SetupUi();
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateResultList();
    void CreateStatusBar();
    void CreateLanguageDialog();
    QToolButton* AddToolButton(const char* name, const char* caption);
    // The texts of the window that follow the interface language through Qt's translations.
    void RetranslateUi();

    void ExtractionPass();
    // Searches the pending row at index (step 3.5 to 3.12 of a pass), on a thread of its own when
    // its file is large. GivenUp when the program ends meanwhile.
    TRowSearch::Outcome SearchRow(int index, const std::shared_ptr<velmora::ContainerReader>& containers);
    void FinishFailedRow(velmora::ResultRow& row, const std::string& message, uint32_t elapsed);
    // Reads and writes the settings of the window's own beyond the language file.
    void ReadOwnSettings();
    // Keeps the New Search dialog's "Tidy links" for the next run.
    void RememberTidyLinks(bool tidy);
    void LoadSettings();
    void SaveSettings();
    // The tool bar's icons as designed, set when the tool bar is built.
    void LoadDesignedIcons();
    // Draws the tool bar's icons again in 32-bit colour with alpha.
    void RecreateImageList32();
    // Appends a pending row per path, all under one pattern and extract depth, in one insertion; at a
    // depth an archive gives a row per member in its place.
    void QueueFiles(std::vector<std::string> paths, const std::string& pattern, int extractDepth);
    void ShowErrorSummary(const std::string& summary);

    std::string m_executableFolder;
    velmora::ProgramFolders m_folders;
    std::optional<velmora::Settings> m_settings;
    bool m_running = false;
    int m_passDepth = 0;
    bool m_shownOnce = false;
    bool m_closing = false;  // the window was closed while a pass ran: the pass ends at once
    TRowSearch m_rowSearch;

    TResultModel* m_model = nullptr;
    TResultView* lvResults = nullptr;
    QTimer* TimerProcessActive = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    TFormNewSearch* FormNewSearch = nullptr;
    MatchesWindow* FormMatches = nullptr;

    QToolBar* ToolBar1 = nullptr;
    QToolButton* btnNewSearch = nullptr;
    QToolButton* btnSaveResults = nullptr;
    QToolButton* btnStartStop = nullptr;
    QToolButton* btnCopy = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnFind = nullptr;
    QToolButton* btnLanguage = nullptr;
    QToolButton* ToolButton8 = nullptr;
    QProgressBar* ProgressBar = nullptr;

    QMenu* File1 = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* NewSearch1 = nullptr;
    QAction* SaveResults1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* PrintSetup1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* SelectAll1 = nullptr;
    QAction* Invertselection1 = nullptr;
    QAction* Find1 = nullptr;
    QAction* CheckLinks1 = nullptr;
    QAction* ContinueOnError1 = nullptr;
    QAction* StartStop1 = nullptr;  // F5, which presses btnStartStop
    QAction* Index1 = nullptr;
    QAction* Homepage1 = nullptr;
    QAction* TechSupport1 = nullptr;
    QAction* About1 = nullptr;

    std::array<QObject*, static_cast<size_t>(velmora::ControlTarget::ColumnFilename)> m_languageTargets{};
    std::unique_ptr<TResultCommands> m_commands;
};

template <class Body>
bool TFormMain::Guarded(Body&& body) noexcept {
    return velmora::RunGuarded(this, std::forward<Body>(body));
}
