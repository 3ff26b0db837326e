// The main window driven through its real widgets: start-up, the pass, drops, the language button,
// shortcuts, closing and the settings file.
#include <sys/stat.h>
#include <unistd.h>
#include <QAbstractItemModelTester>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <filesystem>
#include <map>

#include "core/patterns.h"
#include "fileio/AppError.h"
#include "tests/core/UnreadableFile.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DialogSupport.h"
#include "ui/ErrorGuard.h"
#include "ui/TFindDialog.h"
#include "ui/TResultCommands.h"
#include "ui/TResultView.h"
#include "ui/Unit2.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

// Calls BuildLinkPatterns before asking for the pattern, so a test can use it whether or not a
// window has been started. searchAfterFailedStartUpFindsLinks does without this helper for the
// same reason: building the patterns here would hide whether the program builds them itself.
const std::string HttpPattern() {
    BuildLinkPatterns();
    return PatternForSearchType(DefaultSearchType, "");
}

// Copies each match into a string of its own, because the matches come as string_view and the
// tests compare them with vectors of strings. A row not yet searched and a row searched without a
// hit both give an empty list, so a test that must tell them apart checks matches.has_value() as
// well.
std::vector<std::string> MatchTexts(const ResultRow& row) {
    std::vector<std::string> texts;
    if (row.matches) {
        for (std::string_view match : *row.matches) {
            texts.emplace_back(match);
        }
    }
    return texts;
}

// Runs action once, from inside the pass, when a row first shows the extracting status.
void OnFirstExtracting(TFormMain& form, std::function<void(int row)> action) {
    // The slot has to disconnect itself, but its handle exists only once connect() has returned.
    // The shared pointer bridges that: the lambda holds a copy of the pointer, the assignment
    // below fills in the handle, and the copy keeps it alive after this function has returned.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&form.Model(), &QAbstractItemModel::dataChanged,
                                   [&form, connection, action](const QModelIndex& index) {
                                       // dataChanged is also sent for other changes, so the status
                                       // text decides. It is compared with the current message
                                       // table rather than with a literal, which keeps the helper
                                       // independent of the interface language.
                                       if (form.Model().Row(index.row()).statusText != Messages().msgExtracting) {
                                           return;
                                       }
                                       // Disconnected before the action runs, so that a further
                                       // dataChanged caused by the action cannot start it a second
                                       // time.
                                       QObject::disconnect(*connection);
                                       // This call is made directly inside the model's signal, in
                                       // the middle of the pass's own step. Actions that press
                                       // buttons or change the list therefore post their work with
                                       // Qt::QueuedConnection, and it runs when the pass next
                                       // serves the event loop.
                                       action(index.row());
                                   });
}

// Settings that name a language file which cannot be read, so that start-up fails at loading the
// settings; empty where this system has no such file.
std::string SettingsWithUnreadableLanguage(const TempDir& languages) {
    // An empty path means there is no such file here. The empty result is passed on, and both
    // callers skip their test on it.
    const std::string unreadable = UnreadableRegularFile();
    if (unreadable.empty()) {
        return {};
    }
    // The link gives the unreadable file a name ending in .lng inside the temporary folder and
    // leaves the file itself untouched. create_symlink throws if the name is taken, so call this
    // once for a given folder.
    std::filesystem::create_symlink(unreadable, languages / "locked.lng");
    return "LanguageFile=" + (languages / "locked.lng") + "\r\n";
}

// Counts the showings and hidings of a widget.
class VisibilityCounter : public QObject {
public:
    // Both counters rise by the value of a comparison, 0 or 1. They catch a widget that is shown
    // and hidden again within one call, which a look at isVisible() afterwards would miss.
    int shown = 0;
    int hidden = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        shown += event->type() == QEvent::Show;
        hidden += event->type() == QEvent::Hide;
        // Returning false passes the event on to the widget, so that counting does not change its
        // behaviour.
        return false;
    }
};

// Drags urls onto the window and drops them there, as the desktop does.
void Drop(TFormMain& form, const QList<QUrl>& urls) {
    // The data and both events can live on the stack because sendEvent delivers before it returns.
    // For the same reason a message box raised by the drop opens inside this function, so a caller
    // must arrange its answer beforehand.
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = form.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    // In a helper, QVERIFY marks the test as failed but returns from the helper alone. When the
    // window refuses the drag, no drop event is sent and the caller goes on with its own checks.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot once for each
// row of its _data companion. Tests that need a window build their own FormFixture, so list,
// captions and settings file start afresh. What is shared by the whole process, such as link
// patterns already built, is the reason the order of the first test matters.
class TestFormMain : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // First, before any start-up in this process has run its last step.
    void searchAfterFailedStartUpFindsLinks();
    void startUpShowsDesignedCaptionsAndStates();
    void firstShowMaximises();
    void startWithEmptyListStopsAfterOneTick();
    void passSearchesEveryPendingRowOnce();
    void stopDuringPassFinishesTheRowInHand();
    void unreadableFileHaltsThePass();
    void rowsAddedDuringPassAreReachedBySamePass();
    void passHandsInputToTheEventLoopWhileRowsOffScreenAreSearched();
    void stopAndStartDuringPassSearchesEachRowOnce();
    void modelPassesTheModelTester();
    void columnsShareTheListWidth_data();
    void columnsShareTheListWidth();
    void windowShortcutsWinOverTheList_data();
    void windowShortcutsWinOverTheList();
    void closeDuringPassEndsThePassAtOnce_data();
    void closeDuringPassEndsThePassAtOnce();
    void settingsFileWrittenAtExit();
    void everyLanguageTargetReachesItsControl();
    void languageFileAppliedAtStartUp();
    void languageButtonRecordsAndApplies();
    void failingStartUpStepSkipsTheRest();
    void dropTestsExpandsAndQueues();
    void droppedFolderQueuesOnlyItsRegularFiles();
    void helpEntriesOpenTheHomePage();
    void standardErrorTextAppendsFullStop_data();
    void standardErrorTextAppendsFullStop();
    void toolButtonsShowCaptionsWithoutAccessKeys_data();
    void toolButtonsShowCaptionsWithoutAccessKeys();
    void longErrorSummaryScrollsInsideTheBox();
    void rowsShowTheirPathAsToolTip();
    void languageFileLocaleTranslatesQtsOwnTexts();
    void goOnAfterReadErrorsFinishesTheRowWithItsError();
    void goOnAfterReadErrorsIsKeptInTheSettings();
    void f5PressesStartStop();
    void windowBoxesAndDialogsCarryTheIconAndTheirOwner();
    void interfaceLanguageTranslatesTextsBeyondTheLanguageFile();
    void newSearchShowsWaitCursorAndProgressWhileComposing();

private:
    // Held by pointer so that its lifetime runs from initTestCase to cleanupTestCase, around all
    // the tests, rather than being tied to that of the test object.
    std::unique_ptr<ScopedCurrentFolder> m_currentFolder;
};

void TestFormMain::initTestCase() {
    m_currentFolder = std::make_unique<ScopedCurrentFolder>();
}

void TestFormMain::cleanupTestCase() {
    m_currentFolder.reset();
}

// Checks the window as it stands after construction, without showing it. The two tables pair
// object names with the designed text and state; a new button or menu entry with a fixed caption
// belongs in them.
void TestFormMain::startUpShowsDesignedCaptionsAndStates() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    QCOMPARE(form.windowTitle(), QStringLiteral("Velmora Link Extractor"));
    QVERIFY(!form.Running());
    QVERIFY(!form.PassInProgress());
    QVERIFY(form.acceptDrops());

    // Copy and Delete start disabled in the tool bar, while their menu entries in the table
    // further down are enabled from the start. The two must not be brought into line by accident.
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
        bool enabled;
    } buttons[] = {
        {"btnNewSearch", "New search", "Start a new search", true},
        {"btnSaveResults", "Save result", "Save the results into a file", true},
        {"btnStartStop", "Start", "Start/stop the current search (F5)", true},
        {"btnCopy", "Copy", "Copy selected results to clipboard", false},
        {"btnDelete", "Delete", "Delete selected results", false},
        {"btnFind", "Find", "Find a specific result", true},
        {"btnLanguage", "Language", "Choose the language", true},
    };
    for (const auto& expected : buttons) {
        auto* button = fixture.Child<QToolButton>(expected.name);
        QVERIFY2(button != nullptr, expected.name);
        QCOMPARE(button->text(), QString::fromLatin1(expected.caption));
        QCOMPARE(button->toolTip(), QString::fromLatin1(expected.hint));
        QCOMPARE(button->isEnabled(), expected.enabled);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // An icon whose image cannot be loaded still counts as an icon, so the test renders it at
        // 24 by 24 pixels and looks at the result.
        QVERIFY2(!button->icon().pixmap(QSize(24, 24)).isNull(), expected.name);
    }
    // isHidden() rather than !isVisible(): the window has not been shown, so isVisible() would be
    // false for all its children. isHidden() is true just for a widget that has been hidden
    // explicitly. The same holds for the progress bar below.
    QVERIFY(fixture.Child<QToolButton>("ToolButton8")->isHidden());

    // An empty QKeySequence() states that the entry must have no shortcut, which is checked like
    // any other value. Captions keep their "&" here, since menu entries own the access keys.
    // isVisible() of an action is its own property and does not depend on the window being shown.
    const struct {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
        bool visible;
    } entries[] = {
        {"NewSearch1", "&New search", QKeySequence(Qt::CTRL | Qt::Key_N), true},
        {"SaveResults1", "&Save result", QKeySequence(Qt::CTRL | Qt::Key_S), true},
        {"Print1", "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P), true},
        {"PrintSetup1", "P&rint Setup...", QKeySequence(), true},
        {"Exit1", "E&xit", QKeySequence(), true},
        {"Copy1", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), true},
        {"Delete1", "&Delete", QKeySequence(Qt::Key_Delete), true},
        {"SelectAll1", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), true},
        {"Invertselection1", "&Invert selection", QKeySequence(Qt::CTRL | Qt::Key_I), true},
        {"Find1", "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F), true},
        {"Index1", "&Index", QKeySequence(Qt::Key_F1), false},
        {"Homepage1", "Home Page", QKeySequence(), true},
        {"TechSupport1", "Tech Support", QKeySequence(), true},
        {"About1", "&About...", QKeySequence(Qt::CTRL | Qt::Key_F1), false},
    };
    for (const auto& expected : entries) {
        auto* action = fixture.Child<QAction>(expected.name);
        QVERIFY2(action != nullptr, expected.name);
        QCOMPARE(action->text(), QString::fromLatin1(expected.caption));
        QCOMPARE(action->shortcut(), expected.shortcut);
        QCOMPARE(action->isVisible(), expected.visible);
        // Only the hidden entries are disabled; Copy and Delete stay enabled whatever the selection.
        QCOMPARE(action->isEnabled(), expected.visible);
        QVERIFY(action->icon().isNull());
    }
    const QList<QAction*> menus = form.menuBar()->actions();
    QCOMPARE(menus.size(), 3);
    QCOMPARE(menus[0]->text(), QStringLiteral("&File"));
    QCOMPARE(menus[1]->text(), QStringLiteral("&Edit"));
    QCOMPARE(menus[2]->text(), QStringLiteral("&Help"));
    // actions() returns separators along with the entries, so they are part of this count.
    QCOMPARE(fixture.Child<QMenu>("File1")->actions().size(), 7);
    // The designed entries of Edit, then a separator, Check links and Go on after read errors, off.
    const QList<QAction*> editEntries = fixture.Child<QMenu>("Edit1")->actions();
    // Positions 0 to 6 are the designed entries, ending with Find1; 7 is the separator, 8 Check
    // links and 9 the read error choice, which makes ten. An entry inserted in between shifts
    // these positions, and the checks below must follow.
    QCOMPARE(editEntries.size(), 10);
    QCOMPARE(editEntries.at(6)->objectName(), QStringLiteral("Find1"));
    QVERIFY(editEntries.at(7)->isSeparator());
    QCOMPARE(editEntries.last(), fixture.Child<QAction>("ContinueOnError1"));
    QCOMPARE(editEntries.last()->text(), QStringLiteral("&Go on after read errors"));
    QVERIFY(editEntries.last()->isCheckable());
    QVERIFY(!editEntries.last()->isChecked());

    const QStringList columns{"File name/path", "Matches found", "Time elapsed", "Status"};
    for (int column = 0; column < columns.size(); ++column) {
        QCOMPARE(form.Model().headerData(column, Qt::Horizontal).toString(), columns[column]);
    }
    QVERIFY(fixture.Child<QProgressBar>("ProgressBar")->isHidden());
    QVERIFY(!fixture.Child<QTimer>("TimerProcessActive")->isActive());
    // The interval is in milliseconds. stopAndStartDuringPassSearchesEachRowOnce waits 250 ms in
    // the belief that this covers two ticks, so a longer interval would weaken that test.
    QCOMPARE(fixture.Child<QTimer>("TimerProcessActive")->interval(), 100);
    QVERIFY(form.NewSearchForm() != nullptr);
}

void TestFormMain::firstShowMaximises() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    // Read before the first show, since maximising changes the width.
    const int designedWidth = form.width();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(form.isMaximized());
    form.showNormal();
    QTRY_VERIFY(!form.isMaximized());
    // The restored window is expected one pixel wider than it was before the first show. The
    // window system applies a change of state in its own time, hence the waiting form of the
    // comparison.
    QTRY_COMPARE(form.width(), designedWidth + 1);
}

// Start sets the running state and the caption at once, while the work itself begins with a tick
// of the timer. With no rows, the first tick finds nothing to do, stops the timer and sets the
// caption back.
void TestFormMain::startWithEmptyListStopsAfterOneTick() {
    FormFixture fixture;
    auto* startStop = fixture.Child<QToolButton>("btnStartStop");
    // Attached before the click, so that no tick goes uncounted.
    QSignalSpy ticks(fixture.Child<QTimer>("TimerProcessActive"), &QTimer::timeout);
    QTest::mouseClick(startStop, Qt::LeftButton);
    // Checked without waiting: once the event loop runs for long enough, the first tick ends the
    // run and this state is gone.
    QVERIFY(fixture->Running());
    QCOMPARE(startStop->text(), QStringLiteral("Stop"));
    QTRY_COMPARE(startStop->text(), QStringLiteral("Start"));
    QVERIFY(!fixture->Running());
    QCOMPARE(ticks.count(), 1);
    QVERIFY(!fixture.Child<QTimer>("TimerProcessActive")->isActive());
}

void TestFormMain::passSearchesEveryPendingRowOnce() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const TempDir& dir = fixture.Folder();
    const std::string two = dir.Write("two.html", "see http://a.example/one and HTTP://b.example/two.");
    // The length is given because the text holds a zero byte: 8 characters, the zero and 4 more
    // make 13. Without it the string would end at the zero and the file would not test binary
    // content.
    const std::string none = dir.Write("none.txt", std::string("no links\0here", 13));
    const std::string empty = dir.Write("empty.txt", "");
    const std::string pattern = HttpPattern();
    // The first file is queued twice on purpose. Equal paths are not merged: rows 0 and 3 are
    // separate rows, and each gets a full result of its own.
    for (const std::string& path : {two, none, empty, two}) {
        form.AddResultRow(path, pattern);
    }
    QCOMPARE(form.Model().Row(0).statusText, std::string("Waiting..."));
    // Selects everything so that the checks after the pass can tell that the pass cleared the
    // selection; with nothing selected they would hold anyway.
    form.ResultList()->selectAll();

    QTest::mouseClick(fixture.Child<QToolButton>("btnStartStop"), Qt::LeftButton);
    QTRY_VERIFY(!form.Running());

    const struct {
        const char* count;
        std::vector<std::string> matches;
    } expected[] = {
        {"2", {"http://a.example/one", "HTTP://b.example/two."}},
        {"0", {}},
        {"0", {}},
        {"2", {"http://a.example/one", "HTTP://b.example/two."}},
    };
    // Four groups divided by colons, the first of at least two digits and the last of two or
    // three. "00:00:00:15" and "00:00:00:015" both match, "0:00:00:15" does not. The measured time
    // varies, so just the form is checked.
    const QRegularExpression elapsed(QStringLiteral("^\\d{2,}:\\d{2}:\\d{2}:\\d{2,3}$"));
    for (int row = 0; row < 4; ++row) {
        const ResultRow& result = form.Model().Row(row);
        QCOMPARE(result.countText, std::string(expected[row].count));
        QCOMPARE(result.statusText, std::string("Done."));
        // Needed besides the comparison of the texts: MatchTexts gives an empty list for an
        // unsearched row too, which would let rows 1 and 2 pass without a search.
        QVERIFY(result.matches.has_value());
        QCOMPARE(MatchTexts(result), expected[row].matches);
        QVERIFY2(elapsed.match(Q(result.elapsedText)).hasMatch(), result.elapsedText.c_str());
    }
    // The pass cleared the selection and the focused row before it began.
    QVERIFY(!form.ResultList()->selectionModel()->hasSelection());
    // The current row is kept apart from the selection in Qt, so clearing one does not prove that
    // the other was cleared.
    QVERIFY(!form.ResultList()->selectionModel()->currentIndex().isValid());
    QCOMPARE(fixture.Child<QToolButton>("btnStartStop")->text(), QStringLiteral("Start"));

    // A second pass finds nothing pending: a changed file is not read again.
    dir.Write("two.html", "http://c.example/");
    // The file now holds one link instead of two. If the pass read it again, the count would
    // become 1; it stays at 2 because a finished row is no longer pending.
    QTest::mouseClick(fixture.Child<QToolButton>("btnStartStop"), Qt::LeftButton);
    QTRY_VERIFY(!form.Running());
    QCOMPARE(form.Model().Row(0).countText, std::string("2"));
    QCOMPARE(MatchTexts(form.Model().Row(3)), expected[3].matches);
}

// Presses Stop while row 0 is marked as being extracted. That row is still completed, the rows
// after it are left untouched, and the next Start takes up the work from there.
void TestFormMain::stopDuringPassFinishesTheRowInHand() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const std::string pattern = HttpPattern();
    for (int i = 0; i < 4; ++i) {
        form.AddResultRow(fixture.Folder().Write("f" + std::to_string(i), "http://x.example/" + std::to_string(i)),
                          pattern);
    }
    auto* startStop = fixture.Child<QToolButton>("btnStartStop");
    // The click is queued rather than made inside the model's signal, so it arrives as a user's
    // click would, through the event loop that the pass serves while row 0 is in hand.
    OnFirstExtracting(
        form, [startStop](int) { QMetaObject::invokeMethod(startStop, &QToolButton::click, Qt::QueuedConnection); });
    QTest::mouseClick(startStop, Qt::LeftButton);
    QTRY_VERIFY(!form.Running());
    // Waited for separately, because Stop clears Running at once while the pass may still be
    // finishing its row. The rows are stable only when both are over.
    QTRY_VERIFY(!form.PassInProgress());
    QCOMPARE(startStop->text(), QStringLiteral("Start"));
    QCOMPARE(form.Model().Row(0).statusText, std::string("Done."));
    QCOMPARE(form.Model().Row(0).countText, std::string("1"));
    for (int row = 1; row < 4; ++row) {
        QCOMPARE(form.Model().Row(row).statusText, std::string("Waiting..."));
        QVERIFY(form.Model().Row(row).IsPending());
    }

    // Start resumes with the first waiting row and leaves the done one alone.
    fixture.Folder().Write("f0", "");
    // f0 has just been emptied, so a repeated search of row 0 would give 0. The count of 1 checked
    // below shows that the row was left alone.
    QTest::mouseClick(startStop, Qt::LeftButton);
    QTRY_VERIFY(!form.Running());
    QCOMPARE(form.Model().Row(0).countText, std::string("1"));
    for (int row = 1; row < 4; ++row) {
        QCOMPARE(form.Model().Row(row).statusText, std::string("Done."));
        QCOMPARE(MatchTexts(form.Model().Row(row)),
                 std::vector<std::string>{"http://x.example/" + std::to_string(row)});
    }
}

// With the choice to go on after read errors off, a file that cannot be opened stops the pass in
// the middle: one error box, no later row searched, and the window left in the running state until
// the user presses Stop.
void TestFormMain::unreadableFileHaltsThePass() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const std::string pattern = HttpPattern();
    const std::string gone = fixture.Folder().Write("gone.txt", "http://a.example/");
    const std::string later = fixture.Folder().Write("later.txt", "http://b.example/");
    form.AddResultRow(fixture.Folder().Write("first.txt", "http://c.example/"), pattern);
    form.AddResultRow(gone, pattern);
    form.AddResultRow(later, pattern);
    // Removed after its row was added, so that the failure comes when the pass opens the file.
    // Taking away access rights instead would not stop a test run as root.
    std::filesystem::remove(gone);

    auto seen = std::make_shared<std::vector<BoxSeen>>();
    // Arranged before the click, because the box is modal and holds up the code that raised it
    // until it is answered. The answers go to a shared vector, which stays alive for as long as
    // the pending answer needs it.
    AnswerNextBox(QMessageBox::Ok, seen);
    auto* startStop = fixture.Child<QToolButton>("btnStartStop");
    QTest::mouseClick(startStop, Qt::LeftButton);
    QTRY_COMPARE(seen->size(), size_t(1));
    QTRY_VERIFY(!form.PassInProgress());

    const BoxSeen& box = seen->front();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Velmora Link Extractor"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The text is compared up to the point where the reason begins, and then at its closing full
    // stop. The reason itself comes from the system and may differ.
    QVERIFY2(box.text.startsWith(QStringLiteral("Cannot open file \"") + Q(gone) + QStringLiteral("\". ")),
             qPrintable(box.text));
    QVERIFY(box.text.endsWith(QLatin1Char('.')));

    // Halted: the row stays marked, Running stays set, the timer stays off, later rows wait.
    QCOMPARE(form.Model().Row(0).statusText, std::string("Done."));
    QCOMPARE(form.Model().Row(1).statusText, std::string("Extracting..."));
    QVERIFY(form.Model().Row(1).IsPending());
    QCOMPARE(form.Model().Row(2).statusText, std::string("Waiting..."));
    QVERIFY(form.Running());
    QCOMPARE(startStop->text(), QStringLiteral("Stop"));
    QVERIFY(!fixture.Child<QTimer>("TimerProcessActive")->isActive());

    // Stop and Start retry the marked row.
    fixture.Folder().Write("gone.txt", "http://d.example/ http://e.example/");
    // The halted window still counts as running, so the first click means Stop. It takes the
    // second click to begin a new pass, which starts with the row left pending.
    QTest::mouseClick(startStop, Qt::LeftButton);
    QVERIFY(!form.Running());
    QTest::mouseClick(startStop, Qt::LeftButton);
    QTRY_VERIFY(!form.Running());
    QCOMPARE(form.Model().Row(1).countText, std::string("2"));
    QCOMPARE(form.Model().Row(2).statusText, std::string("Done."));
    // Still one box in all: the retry of the marked row raised none.
    QCOMPARE(seen->size(), size_t(1));
}

// Rows searched off screen skip the full event loop for speed, but not for longer than a few
// milliseconds: a timer (as input from the window system would be) is served while the pass is
// still under way, long before its end.
void TestFormMain::passHandsInputToTheEventLoopWhileRowsOffScreenAreSearched() {
    // The short rows come first and fill more than the visible part of the list, which puts the
    // slow rows off screen. The slow ones make the rest of the pass last long enough for a timer
    // to fall into it.
    constexpr int kShortRows = 200;
    constexpr int kSlowRows = 40;
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const std::string phone = PatternForSearchType(9, "");
    std::string numbers;
    // Joins counting numbers, "0 1 2 ...", until the text has at least 300000 bytes. The slow
    // files share this text, while the short ones hold just "1 2".
    for (int i = 0; numbers.size() < 300000; ++i) {
        numbers += std::to_string(i) + " ";
    }
    for (int i = 0; i < kShortRows + kSlowRows; ++i) {
        form.AddResultRow(fixture.Folder().Write("f" + std::to_string(i), i < kShortRows ? "1 2" : numbers), phone);
    }
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TResultView& list = *form.ResultList();
    // Guards the premise of the test: if the first slow row were on screen, the pass would treat
    // it as a visible row and the result would say nothing about rows off screen.
    QVERIFY(!list.RowsOnScreen().Holds(kShortRows));

    // When the first slow row, off screen, is taken: how many rows still wait once a timer comes.
    int waitingWhenServed = -1;
    // Starts at -1, so that a timer which was not served at all fails the final check as well as
    // one served too late.
    QObject::connect(&form.Model(), &QAbstractItemModel::dataChanged, &form, [&](const QModelIndex& index) {
        // Row 200 is the first slow one. Reacting to its extracting status starts the timer
        // exactly when the fast rows are done and the slow part begins.
        if (index.row() != kShortRows || form.Model().Row(kShortRows).statusText != Messages().msgExtracting) {
            return;
        }
        // The 1 ms timer can fire only when the pass hands control to the event loop. What it
        // counts is therefore the work still open at that moment, the row in hand included, as a
        // row stays pending until its result is in.
        QTimer::singleShot(1, &form, [&] {
            waitingWhenServed = 0;
            for (const ResultRow& row : form.Model().Rows()) {
                waitingWhenServed += row.IsPending() ? 1 : 0;
            }
        });
    });
    QTest::mouseClick(fixture.Child<QToolButton>("btnStartStop"), Qt::LeftButton);
    QTRY_VERIFY(!form.Running());
    // When row 200 is taken, 40 rows are pending. A timer served promptly finds nearly all of
    // them, one served at the end of the pass finds 0. More than 20 is asked for, which leaves
    // room for a slow machine.
    QVERIFY2(waitingWhenServed > kSlowRows / 2, std::to_string(waitingWhenServed).c_str());
}

void TestFormMain::rowsAddedDuringPassAreReachedBySamePass() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const std::string pattern = HttpPattern();
    form.AddResultRow(fixture.Folder().Write("a", "http://a.example/"), pattern);
    const std::string added = fixture.Folder().Write("b", "http://b.example/ http://c.example/");
    // The new row is added from the event loop while the first row is in hand, as a drop by the
    // user would add it. The inner lambda copies the path and the pattern, since it runs after the
    // outer one has returned.
    OnFirstExtracting(form, [&form, added, pattern](int) {
        QMetaObject::invokeMethod(
            &form, [&form, added, pattern] { form.AddResultRow(added, pattern); }, Qt::QueuedConnection);
    });
    QSignalSpy ticks(fixture.Child<QTimer>("TimerProcessActive"), &QTimer::timeout);
    QTest::mouseClick(fixture.Child<QToolButton>("btnStartStop"), Qt::LeftButton);
    QTRY_VERIFY(!form.Running());
    QCOMPARE(form.Model().Size(), 2);
    QCOMPARE(form.Model().Row(1).statusText, std::string("Done."));
    QCOMPARE(form.Model().Row(1).countText, std::string("2"));
    // One tick means one pass. Had the first pass missed the added row, a second tick would have
    // been needed to search it, and the results alone would not show the difference.
    QCOMPARE(ticks.count(), 1);
}

void TestFormMain::stopAndStartDuringPassSearchesEachRowOnce() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const std::string pattern = HttpPattern();
    for (int i = 0; i < 4; ++i) {
        form.AddResultRow(fixture.Folder().Write("f" + std::to_string(i), "http://a.example/"), pattern);
    }
    // Counts for each row how often it was marked as being extracted. A second search of a row
    // would leave the same result behind, so the final texts could not reveal it.
    std::map<int, int> marked;
    QObject::connect(&form.Model(), &QAbstractItemModel::dataChanged, [&form, &marked](const QModelIndex& index) {
        // Restricted to the status column, so that a change reported for another column while the
        // row still shows this status is not taken for a second marking.
        if (index.column() == TResultModel::ColumnStatus &&
            form.Model().Row(index.row()).statusText == Messages().msgExtracting) {
            ++marked[index.row()];
        }
    });
    // Stop and Start pressed while the first row is in hand start the timer again; its ticks come
    // while that pass is still under way.
    auto* startStop = fixture.Child<QToolButton>("btnStartStop");
    OnFirstExtracting(form, [startStop](int) {
        QMetaObject::invokeMethod(
            startStop,
            [startStop] {
                // The first click is Stop and the second is Start, both within one event, so the
                // pass finds the window running again when it next looks.
                startStop->click();
                startStop->click();
                // Keeps the event loop turning for 250 ms, long enough for two ticks of the 100 ms
                // timer. They arrive while the first pass is still waiting underneath, and must
                // not begin a second pass over the same rows.
                QTest::qWait(250);
            },
            Qt::QueuedConnection);
    });
    QTest::mouseClick(startStop, Qt::LeftButton);
    QTRY_VERIFY(!form.Running());
    QTRY_VERIFY(!fixture.Child<QTimer>("TimerProcessActive")->isActive());
    QCOMPARE(marked, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(form.Model().Row(row).statusText, std::string("Done."));
    }
}

void TestFormMain::modelPassesTheModelTester() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    // The tester listens to the model's signals and checks its answers after each change. In this
    // mode a broken rule counts as a failure of the running test, so the steps below need no extra
    // checks of their own for it.
    QAbstractItemModelTester tester(&form.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const std::string pattern = HttpPattern();
    form.AddResultRow(fixture.Folder().Write("a", "http://a.example/"), pattern);
    std::vector<ResultRow> batch;
    for (int i = 0; i < 5; ++i) {
        batch.push_back(NewResultRow(fixture.Folder().Write("b" + std::to_string(i), "x"), pattern));
    }
    form.Model().AppendRows(std::move(batch));
    // An empty batch must change nothing: one row added singly and five in the batch above make
    // the six checked next. Announcing an insertion of no rows would give Qt an invalid range.
    form.Model().AppendRows({});
    QCOMPARE(form.Model().Size(), 6);
    QTest::mouseClick(fixture.Child<QToolButton>("btnStartStop"), Qt::LeftButton);
    QTRY_VERIFY(!form.Running());
    QCOMPARE(form.Model().data(form.Model().index(0, TResultModel::ColumnMatchesFound)).toString(),
             QStringLiteral("1"));
    QCOMPARE(form.Model().data(form.Model().index(5, TResultModel::ColumnStatus)).toString(), QStringLiteral("Done."));
    // An invalid value for the edit role and the absence of the editable flag together keep the
    // list from offering its cells for editing.
    QVERIFY(!form.Model().data(form.Model().index(0, 0), Qt::EditRole).isValid());
    QVERIFY(!(form.Model().flags(form.Model().index(0, 0)) & Qt::ItemIsEditable));

    // Removal hands each row to the deletion handler, which lets its matches go.
    int released = 0;
    // Counts a row only if it still holds matches when it is handed over. All six rows were
    // searched by the pass above, so the two removed ones must give 2.
    form.Model().SetDeletionHandler([&released](ResultRow& row) {
        released += row.matches.has_value();
        row.matches.reset();
    });
    // Takes out rows 1 and 2, which are b0 and b1, so b2 moves up to row 1.
    QVERIFY(form.Model().removeRows(1, 2));
    // Four rows are left, 0 to 3. Two rows from 3 on would reach row 4, and the model refuses the
    // whole request rather than removing the part that exists.
    QVERIFY(!form.Model().removeRows(3, 2));
    QCOMPARE(released, 2);
    QCOMPARE(form.Model().Size(), 4);
    QCOMPARE(form.Model().Row(1).path, fixture.Folder() / "b2");
}

// The first column takes what the division by four leaves over. 400 gives four times 100; 403
// gives 103, 100, 100 and 100; 9 gives 3, 2, 2 and 2, which also shows that no minimum section
// width gets in the way.
void TestFormMain::columnsShareTheListWidth_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("divisible") << 400;
    QTest::newRow("remainder 3") << 403;
    QTest::newRow("narrow") << 9;
}

void TestFormMain::columnsShareTheListWidth() {
    QFETCH(int, width);
    FormFixture fixture;
    TResultView* list = fixture->ResultList();
    // Taken out of the window so that its size can be set freely, without the window's layout
    // overruling it. The last line of the test puts it back under the form.
    list->setParent(nullptr);
    // The columns share the viewport, not the outer width of the list. The difference between the
    // two, such as the frame, is added so that the viewport itself comes out at the wanted width.
    list->resize(width + (list->width() - list->viewport()->width()), 200);
    list->show();
    QTRY_COMPARE(list->viewport()->width(), width);
    QHeaderView* header = list->header();
    const int share = width / 4;
    QCOMPARE(header->sectionSize(0), share + width % 4);
    for (int column = 1; column < 4; ++column) {
        QCOMPARE(header->sectionSize(column), share);
    }
    QVERIFY(!header->sectionsClickable());
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    // With equal colours for the active and the inactive state, a selection looks the same when
    // another window has the focus.
    QCOMPARE(list->palette().color(QPalette::Inactive, QPalette::Highlight),
             list->palette().color(QPalette::Active, QPalette::Highlight));

    // Rows enough for a vertical scroll bar narrow the viewport; the columns follow it.
    std::vector<ResultRow> rows(300, NewResultRow("row", ""));
    // 300 rows cannot fit into a height of 200 pixels, so the vertical scroll bar has to appear.
    fixture->Model().AppendRows(std::move(rows));
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    QTRY_COMPARE(header->length(), list->viewport()->width());
    // Makes sure that the viewport really became narrower. If the scroll bar took no width, the
    // comparison above would hold without the columns having adapted.
    QVERIFY(list->viewport()->width() < width);
    list->setParent(&fixture.Form());
}

// Keys and modifiers travel as int, a type that Qt Test columns take without further registration,
// and are cast back where the key is sent.
void TestFormMain::windowShortcutsWinOverTheList_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+A") << "SelectAll1" << int(Qt::Key_A) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+C") << "Copy1" << int(Qt::Key_C) << int(Qt::ControlModifier);
    QTest::newRow("Del") << "Delete1" << int(Qt::Key_Delete) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+I") << "Invertselection1" << int(Qt::Key_I) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+F") << "Find1" << int(Qt::Key_F) << int(Qt::ControlModifier);
}

// Item views handle keys such as Ctrl+A and Ctrl+C themselves. The test sends the keys to the
// focused list and expects the action of the window to be triggered, exactly once.
void TestFormMain::windowShortcutsWinOverTheList() {
    QFETCH(QString, action);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const std::string pattern = HttpPattern();
    for (const char* name : {"a", "b"}) {
        form.AddResultRow(fixture.Folder().Write(name, ""), pattern);
    }
    form.show();
    // Active, not merely exposed: Qt matches window shortcuts against the active window, and the
    // list can have the focus only there.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.ResultList()->setFocus();
    QTRY_VERIFY(form.ResultList()->hasFocus());
    QSignalSpy triggered(form.findChild<QAction*>(action), &QAction::triggered);
    // Delete asks first; the answer does not matter here.
    auto seen = std::make_shared<std::vector<BoxSeen>>();
    if (action == QLatin1String("Delete1")) {
        // Without an arranged answer the modal question would hold up keyClick below for good.
        AnswerNextBox(QMessageBox::Cancel, seen);
    }
    QTest::keyClick(form.ResultList(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(triggered.count(), 1);
}

void TestFormMain::closeDuringPassEndsThePassAtOnce_data() {
    QTest::addColumn<bool>("byExit");
    QTest::newRow("File > Exit") << true;
    QTest::newRow("close box") << false;
}

// Closes the window while row 0 is marked as being extracted, by either way out. Unlike Stop,
// which lets the row in hand finish, closing leaves even that row unsearched.
void TestFormMain::closeDuringPassEndsThePassAtOnce() {
    QFETCH(bool, byExit);
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const std::string pattern = HttpPattern();
    for (int i = 0; i < 3; ++i) {
        form.AddResultRow(fixture.Folder().Write("f" + std::to_string(i), "http://a.example/"), pattern);
    }
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    bool closed = false;
    bool visibleAfterClose = true;
    // Captures the local flags by reference, which holds because the test waits for closed before
    // it goes on. The close itself is queued and so runs from the event loop served by the pass.
    OnFirstExtracting(form, [&form, &closed, &visibleAfterClose, byExit](int) {
        QMetaObject::invokeMethod(
            &form,
            [&form, &closed, &visibleAfterClose, byExit] {
                if (byExit) {
                    form.findChild<QAction*>(QStringLiteral("Exit1"))->trigger();
                } else {
                    form.close();
                }
                closed = true;
                // Read straight after the close, while the pass is still further down the stack,
                // to show that the window does not stay on screen until the pass has ended.
                visibleAfterClose = form.isVisible();
            },
            Qt::QueuedConnection);
    });
    QTest::mouseClick(fixture.Child<QToolButton>("btnStartStop"), Qt::LeftButton);
    QTRY_VERIFY(closed);
    QTRY_VERIFY(!form.PassInProgress());
    // The window went at once, and the pass searched no file after the close.
    QVERIFY(!visibleAfterClose);
    QVERIFY(!form.isVisible());
    // Row 0 had been marked already, but it is still pending: the close came before its file was
    // searched.
    QVERIFY(form.Model().Row(0).IsPending());
    QCOMPARE(form.Model().Row(1).statusText, std::string("Waiting..."));
    QCOMPARE(form.Model().Row(2).statusText, std::string("Waiting..."));
    // The settings file is written when the window is destroyed, not when it is closed, so the
    // window must be gone before the file is read.
    fixture.Destroy();
    QCOMPARE(ReadAll(fixture.Folder() / "settings.ini"), std::string("LanguageFile=english.lng\r\n"));
}

// Each block builds a window of its own, with settings of its own, and ends it with Destroy(), the
// step that writes the file.
void TestFormMain::settingsFileWrittenAtExit() {
    {
        FormFixture fixture;
        fixture.Form().show();
        fixture.Child<QAction>("Exit1")->trigger();
        QVERIFY(!fixture->isVisible());
        // Exit merely hides the window; at this point nothing has been written yet.
        QVERIFY(!std::filesystem::exists(fixture.Folder() / "settings.ini"));
        fixture.Destroy();
        QCOMPARE(ReadAll(fixture.Folder() / "settings.ini"), std::string("LanguageFile=english.lng\r\n"));
    }
    {
        // Other lines are carried through; a file that cannot be written is reported and the end goes on.
        FormFixture fixture("[x]\nlanguagefile=none.lng\r\nOther=1");
        const std::string settings = fixture.Folder() / "settings.ini";
        // A folder takes the place of the file once the settings have been read. Creating the file
        // then fails for root as well, which removing access rights would not achieve.
        std::filesystem::remove(settings);
        std::filesystem::create_directory(settings);
        auto seen = std::make_shared<std::vector<BoxSeen>>();
        // Arranged before Destroy(), since the box opens while the window is being destroyed.
        AnswerNextBox(QMessageBox::Ok, seen);
        fixture.Destroy();
        QCOMPARE(seen->size(), size_t(1));
        QCOMPARE(seen->front().icon, QMessageBox::Critical);
        QVERIFY2(seen->front().text.startsWith(QStringLiteral("Cannot create file \"") + Q(settings)),
                 qPrintable(seen->front().text));
    }
    {
        // The key is recognised in lower case, so no second LanguageFile line is added. Line ends
        // are made uniform: the bare line feed after [x] becomes CR LF, and the last line, which
        // had no line end, gets one.
        FormFixture fixture("[x]\nlanguagefile=none.lng\r\nOther=1");
        fixture.Destroy();
        QCOMPARE(ReadAll(fixture.Folder() / "settings.ini"),
                 std::string("[x]\r\nlanguagefile=none.lng\r\nOther=1\r\n"));
    }
    {
        // A FIFO in the file's place would block the end for ever if it were opened: it is refused.
        FormFixture fixture;
        const std::string settings = fixture.Folder() / "settings.ini";
        QCOMPARE(mkfifo(settings.c_str(), 0600), 0);
        auto seen = std::make_shared<std::vector<BoxSeen>>();
        AnswerNextBox(QMessageBox::Ok, seen);
        fixture.Destroy();
        QCOMPARE(seen->size(), size_t(1));
        QCOMPARE(seen->front().text, QStringLiteral("Cannot create file \"") + Q(settings) + "\". Not a regular file.");
        // The FIFO is still there: the refusal neither replaces nor removes what stands in the
        // file's place.
        QVERIFY(std::filesystem::is_fifo(settings));
    }
}

// Gives each target a caption with its own number and reads it back from the control of that name.
// A target wired to the wrong control shows a different number, and one that reaches no control
// leaves the text empty, so both fail.
void TestFormMain::everyLanguageTargetReachesItsControl() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    // Walks the enumeration by number, so it relies on the targets being numbered from 0 to
    // ControlTargetCount - 1 without gaps. A target added there is covered without a change here.
    for (int index = 0; index < ControlTargetCount; ++index) {
        const auto target = static_cast<ControlTarget>(index);
        const QString name = Q(std::string(ControlTargetName(target)));
        const std::string text = "caption " + std::to_string(index);
        form.SetControlText(target, text);
        QString shown;
        if (name.startsWith(QLatin1String("Column"))) {
            // List columns are no widgets and have no object name to look up. Their section is the
            // distance from ColumnFilename, so the column targets must follow one another in the
            // order of the columns.
            shown = form.Model().headerData(index - int(ControlTarget::ColumnFilename), Qt::Horizontal).toString();
        } else if (auto* menu = form.findChild<QMenu*>(name)) {
            shown = menu->title();
        } else if (auto* button = form.findChild<QToolButton*>(name)) {
            shown = button->text();
        } else if (auto* action = form.findChild<QAction*>(name)) {
            shown = action->text();
        }
        QCOMPARE(shown, Q(text));
    }
}

void TestFormMain::languageFileAppliedAtStartUp() {
    TempDir languages;
    // No btnStartStop key: the button has no caption until the first pass.
    const std::string file = languages.Write("x.lng",
                                             "File=&Datei\r\nnewsearch=Neue Suche\r\nColumnStatus=Zustand\r\n"
                                             "Stop=Halt\r\nStart=Los\r\nmsgDone=Fertig\r\n");
    // The path of the language file goes in through the settings, so it is the start-up itself
    // that loads it.
    FormFixture fixture("LanguageFile=" + file + "\r\n");
    TFormMain& form = fixture.Form();
    QCOMPARE(fixture.Child<QMenu>("File1")->title(), QStringLiteral("&Datei"));
    QCOMPARE(fixture.Child<QAction>("NewSearch1")->text(), QStringLiteral("Neue Suche"));
    // The one line newsearch, written in lower case in the file, supplies both the menu entry and
    // the tool button.
    QCOMPARE(fixture.Child<QToolButton>("btnNewSearch")->text(), QStringLiteral("Neue Suche"));
    // A caption the file does not give becomes empty; the designed English text is not kept. The
    // same goes for the Find button and the column heading below.
    QCOMPARE(fixture.Child<QAction>("Copy1")->text(), QString());
    QCOMPARE(fixture.Child<QToolButton>("btnFind")->text(), QString());
    QCOMPARE(form.Model().headerData(TResultModel::ColumnStatus, Qt::Horizontal).toString(), QStringLiteral("Zustand"));
    QCOMPARE(form.Model().headerData(TResultModel::ColumnFilename, Qt::Horizontal).toString(), QString());
    auto* startStop = fixture.Child<QToolButton>("btnStartStop");
    QCOMPARE(startStop->text(), QString());
    // The hints are not the language file's.
    QCOMPARE(startStop->toolTip(), QStringLiteral("Start/stop the current search (F5)"));

    form.AddResultRow(fixture.Folder().Write("a", ""), HttpPattern());
    // The button had no caption so far. Starting takes the Stop text from the file, and the end of
    // the pass takes the Start text, so from here on the button is labelled.
    QTest::mouseClick(startStop, Qt::LeftButton);
    QCOMPARE(startStop->text(), QStringLiteral("Halt"));
    QTRY_COMPARE(startStop->text(), QStringLiteral("Los"));
    QCOMPARE(form.Model().Row(0).statusText, std::string("Fertig"));
}

void TestFormMain::languageButtonRecordsAndApplies() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    TempDir languages;
    languages.Write("de.lng", "Find=&Suchen\r\nbtnStartStop=An/Aus\r\n");

    // The answer to the file dialog has to be arranged before the click, because the dialog is
    // modal and the click does not return until it is closed.
    AcceptNextFileDialog(Q(languages.Path()), {QStringLiteral("de.lng")});
    QTest::mouseClick(fixture.Child<QToolButton>("btnLanguage"), Qt::LeftButton);
    // The full path is recorded, not the bare name that was typed into the dialog.
    QCOMPARE(form.SettingsList()->list.Value("LanguageFile"), languages / "de.lng");
    QCOMPARE(fixture.Child<QAction>("Find1")->text(), QStringLiteral("&Suchen"));
    QCOMPARE(fixture.Child<QToolButton>("btnStartStop")->text(), QStringLiteral("An/Aus"));

    // A name that names no file changes no caption but is remembered all the same.
    AcceptNextFileDialog(Q(languages.Path()), {QStringLiteral("missing.lng")});
    QTest::mouseClick(fixture.Child<QToolButton>("btnLanguage"), Qt::LeftButton);
    QCOMPARE(form.SettingsList()->list.Value("LanguageFile"), languages / "missing.lng");
    QCOMPARE(fixture.Child<QAction>("Find1")->text(), QStringLiteral("&Suchen"));

    // Cancel changes nothing.
    CancelNextFileDialog();
    QTest::mouseClick(fixture.Child<QToolButton>("btnLanguage"), Qt::LeftButton);
    QCOMPARE(form.SettingsList()->list.Value("LanguageFile"), languages / "missing.lng");

    // A file that exists but cannot be read: the error box, and the path still recorded.
    const std::string unreadable = UnreadableRegularFile();
    // The skip stands here, in the middle, so that the cases above are still checked on a system
    // without such a file.
    if (unreadable.empty()) {
        QSKIP("this system has no regular file that root cannot read");
    }
    std::filesystem::create_symlink(unreadable, languages / "locked.lng");
    auto seen = std::make_shared<std::vector<BoxSeen>>();
    AnswerNextBox(QMessageBox::Ok, seen);
    AcceptNextFileDialog(Q(languages.Path()), {QStringLiteral("locked.lng")});
    QTest::mouseClick(fixture.Child<QToolButton>("btnLanguage"), Qt::LeftButton);
    QTRY_COMPARE(seen->size(), size_t(1));
    QCOMPARE(seen->front().icon, QMessageBox::Critical);
    QCOMPARE(form.SettingsList()->list.Value("LanguageFile"), languages / "locked.lng");
    QCOMPARE(fixture.Child<QAction>("Find1")->text(), QStringLiteral("&Suchen"));
    fixture.Destroy();
    // Of the paths chosen one after the other, the last one is written, although its file could
    // not be read.
    QCOMPARE(ReadAll(fixture.Folder() / "settings.ini"), "LanguageFile=" + (languages / "locked.lng") + "\r\n");
}

void TestFormMain::failingStartUpStepSkipsTheRest() {
    TempDir languages;
    const std::string settings = SettingsWithUnreadableLanguage(languages);
    if (settings.empty()) {
        QSKIP("this system has no regular file that root cannot read");
    }
    auto seen = std::make_shared<std::vector<BoxSeen>>();
    // The box comes while the window is still hidden: it opens centred on the screen.
    QPoint boxOffCentre(-1000, -1000);
    // Arranged before the fixture is built, because the box opens while the window is being
    // constructed. Its position has to be taken while it is open, before OK is pressed.
    WhenModalOpens<QMessageBox>([&boxOffCentre, seen](QMessageBox* box) {
        boxOffCentre = box->frameGeometry().center() - box->screen()->geometry().center();
        seen->push_back({box->icon(), box->windowTitle(), box->text(), box->standardButtons(), box->textFormat()});
        box->button(QMessageBox::Ok)->click();
    });
    FormFixture fixture(settings);
    // Two pixels of tolerance allow for rounding when a box of odd size is centred on a screen of
    // even size.
    QVERIFY2(std::abs(boxOffCentre.x()) <= 2 && std::abs(boxOffCentre.y()) <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(boxOffCentre.x()).arg(boxOffCentre.y())));
    QCOMPARE(seen->size(), size_t(1));
    QCOMPARE(seen->front().title, QStringLiteral("Velmora Link Extractor"));
    QVERIFY(seen->front().text.contains(Q(languages / "locked.lng")));
    // Steps 3 to 5 did not run: no drops, no 32-bit icons; the designed icons are there all the
    // same. The window still works.
    QVERIFY(!fixture->acceptDrops());
    for (QToolButton* button : fixture->findChildren<QToolButton*>()) {
        // The name picks out the designed command buttons. ToolButton8, a hidden button, is passed
        // over and need not have an icon.
        if (button->objectName().startsWith(QLatin1String("btn"))) {
            QVERIFY2(!button->icon().pixmap(QSize(24, 24)).isNull(), qPrintable(button->objectName()));
        }
    }
    QCOMPARE(fixture.Child<QToolButton>("btnStartStop")->text(), QStringLiteral("Start"));
    QVERIFY(fixture->NewSearchForm() != nullptr);
}

// The link patterns do not depend on the start-up steps: a search composed after a failed step
// still finds every link.
void TestFormMain::searchAfterFailedStartUpFindsLinks() {
    // Neither HttpPattern nor a window that started properly may come before this in the process,
    // as either could have prepared the patterns. That is why the test is declared first and takes
    // its pattern from the New search dialog.
    TempDir languages;
    const std::string settings = SettingsWithUnreadableLanguage(languages);
    if (settings.empty()) {
        QSKIP("this system has no regular file that root cannot read");
    }
    auto seen = std::make_shared<std::vector<BoxSeen>>();
    AnswerNextBox(QMessageBox::Ok, seen);
    FormFixture fixture(settings);
    QCOMPARE(seen->size(), size_t(1));
    TFormMain& form = fixture.Form();
    const std::string page = fixture.Folder().Write("page.html", "see http://a.example/one and HTTP://b.example/two");
    // The page is entered before the dialog opens, so the handler below has nothing to do but
    // press OK.
    form.NewSearchForm()->AddEntries({page});
    WhenModalOpens<TFormNewSearch>([](TFormNewSearch* dialog) { dialog->findChild<QPushButton*>("btnOK")->click(); });
    QTest::mouseClick(fixture.Child<QToolButton>("btnNewSearch"), Qt::LeftButton);
    // Both conditions are needed: the window is also not running before the search has begun, so
    // the row must be there too.
    QTRY_VERIFY(form.Model().rowCount() == 1 && !form.Running());
    QCOMPARE(MatchTexts(form.Model().Row(0)),
             (std::vector<std::string>{"http://a.example/one", "HTTP://b.example/two"}));
}

// Follows one drop from end to end: paths that name nothing go into a summary box, folders are
// expanded at their place, the files become rows, and the search starts without a press of Start.
void TestFormMain::dropTestsExpandsAndQueues() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    TempDir dropped;
    const std::string file = dropped.Write("page.html", "http://a.example/");
    dropped.Write("folder/one.txt", "http://b.example/");
    dropped.Write("folder/sub/two.txt", "none");
    const std::string missing = dropped / "missing";
    auto* progress = fixture.Child<QProgressBar>("ProgressBar");
    VisibilityCounter visibility;
    progress->installEventFilter(&visibility);
    QSignalSpy steps(progress, &QProgressBar::valueChanged);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    auto seen = std::make_shared<std::vector<BoxSeen>>();
    AnswerNextBox(QMessageBox::Ok, seen);
    // The web address at the end is no local path. It brings neither a row nor a line in the
    // summary, which is why the text below is compared as a whole.
    Drop(form, {QUrl::fromLocalFile(Q(missing)), QUrl::fromLocalFile(Q(dropped / "folder")),
                QUrl::fromLocalFile(Q(file)), QUrl(QStringLiteral("https://not.local/"))});
    QCOMPARE(seen->size(), size_t(1));
    QCOMPARE(seen->front().icon, QMessageBox::Information);
    QCOMPARE(seen->front().title, QStringLiteral("Summary of errors"));
    QCOMPARE(seen->front().text, QStringLiteral("\"") + Q(missing) + QStringLiteral("\" is not a file/folder.\r\n"));
    QCOMPARE(visibility.shown, 1);
    QCOMPARE(visibility.hidden, 1);
    QVERIFY(progress->isHidden());
    // The bar counts files found, not paths dropped: two files from the folder and one dropped
    // directly make 3. The later drop of a single path that names nothing gives a maximum of 0,
    // which tells the two readings apart.
    QCOMPARE(progress->maximum(), 3);
    QCOMPARE(progress->value(), 3);

    // The files are queued in drop order, folder files at the folder's place, and searched.
    QCOMPARE(form.Model().Size(), 3);
    // The dropped page is the last row, because the two files of the folder dropped before it, one
    // of them from its subfolder, come first.
    QCOMPARE(form.Model().Row(2).path, file);
    QCOMPARE(form.Model().Row(0).pattern, HttpPattern());
    QVERIFY(form.Running());
    QTRY_VERIFY(!form.Running());
    QCOMPARE(form.Model().Row(2).countText, std::string("1"));

    // A drop of paths that all name nothing: the box, and the bar shown at 0..0 and hidden.
    AnswerNextBox(QMessageBox::Ok, seen);
    steps.clear();
    Drop(form, {QUrl::fromLocalFile(Q(missing))});
    // The vector and both visibility counters go on counting from the first drop, so two stands
    // for one more box and one more showing.
    QCOMPARE(seen->size(), size_t(2));
    QCOMPARE(visibility.shown, 2);
    QCOMPARE(visibility.hidden, 2);
    QCOMPARE(progress->maximum(), 0);
    QCOMPARE(form.Model().Size(), 3);
}

void TestFormMain::droppedFolderQueuesOnlyItsRegularFiles() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    TempDir dropped;
    const std::string page = dropped.Write("folder/page.html", "http://a.example/");
    const std::string fifo = dropped / "folder/fifo";
    const std::string dangling = dropped / "folder/dangling";
    // Opening a FIFO for reading blocks until somebody writes to it. If it were queued as a row,
    // the pass could hang, so it has to be sorted out when the folder is expanded.
    QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
    QCOMPARE(symlink((dropped / "gone").c_str(), dangling.c_str()), 0);

    // The FIFO and the dangling link are named in the summary box, as a search of the folder names
    // them; only the file becomes a row, and the pass searches it to the end.
    auto seen = std::make_shared<std::vector<BoxSeen>>();
    AnswerNextBox(QMessageBox::Ok, seen);
    Drop(form, {QUrl::fromLocalFile(Q(dropped / "folder"))});
    QCOMPARE(seen->size(), size_t(1));
    QCOMPARE(seen->front().title, QStringLiteral("Summary of errors"));
    // Looks for the two lines separately, since the order in which a folder lists its entries is
    // not fixed. The count of line ends below rules out any further line.
    for (const std::string& path : {fifo, dangling}) {
        QVERIFY2(seen->front().text.contains(QStringLiteral("\"") + Q(path) +
                                             QStringLiteral("\" is not a file/folder.\r\n")),
                 qPrintable(seen->front().text));
    }
    QCOMPARE(seen->front().text.count(QStringLiteral("\r\n")), 2);
    QCOMPARE(form.Model().Size(), 1);
    QCOMPARE(form.Model().Row(0).path, page);
    QTRY_VERIFY(!form.Running());
    QCOMPARE(seen->size(), size_t(1));  // no error box
    QCOMPARE(form.Model().Row(0).statusText, std::string("Done."));
    QCOMPARE(form.Model().Row(0).countText, std::string("1"));
}

void TestFormMain::helpEntriesOpenTheHomePage() {
    FormFixture fixture;
    UrlRecorder recorder;
    // Qt hands https addresses to the named slot of the recorder instead of starting a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "Open");
    fixture.Child<QAction>("Homepage1")->trigger();
    fixture.Child<QAction>("TechSupport1")->trigger();
    // Taken back before the recorder goes out of scope, as Qt would otherwise keep a handler that
    // no longer exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(recorder.urls, (QList<QUrl>{QUrl(QStringLiteral("https://velmora.example/")),
                                         QUrl(QStringLiteral("https://velmora.example/support/"))}));
}

// The full stop is added when the last byte sorts after it. The comma (0x2C) sorts before the full
// stop (0x2E), so "a," stays; the slash (0x2F) sorts after it and gets one. An empty message stays
// empty.
void TestFormMain::standardErrorTextAppendsFullStop_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("letter") << QByteArray("Stream write error") << QByteArray("Stream write error.");
    QTest::newRow("full stop") << QByteArray("Done.") << QByteArray("Done.");
    QTest::newRow("sorts before") << QByteArray("a,") << QByteArray("a,");
    QTest::newRow("slash sorts after") << QByteArray("/tmp/") << QByteArray("/tmp/.");
    // The byte 0xE9 has to be compared as unsigned: as a signed char it would be negative and sort
    // before the full stop. The columns are QByteArray because this text is not valid UTF-8 and
    // would not survive a conversion to QString.
    QTest::newRow("high byte") << QByteArray("caf\xe9") << QByteArray("caf\xe9.");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestFormMain::standardErrorTextAppendsFullStop() {
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, shown);
    QCOMPARE(QByteArray::fromStdString(StandardErrorText(message.toStdString())), shown);
}

// A single "&" marks an access key and is dropped, wherever it stands, even at the end. A doubled
// one stands for a visible "&" and is kept, so "&Copy && &Paste" is shown as "Copy & Paste".
void TestFormMain::toolButtonsShowCaptionsWithoutAccessKeys_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::newRow("marker") << "&Find..."
                            << "Find...";
    QTest::newRow("marker inside") << "Ergebnis &speichern"
                                   << "Ergebnis speichern";
    QTest::newRow("escaped ampersand") << "Save && Go"
                                       << "Save & Go";
    QTest::newRow("both") << "&Copy && &Paste"
                          << "Copy & Paste";
    QTest::newRow("trailing marker") << "Stop&"
                                     << "Stop";
    QTest::newRow("none") << "Language"
                          << "Language";
}

// Tool bar buttons take no Alt key: the menus own the access keys, so Alt+F (File) and Alt+S are
// never shared with "&Find..." or "Ergebnis &speichern". The menu entries keep their markers.
void TestFormMain::toolButtonsShowCaptionsWithoutAccessKeys() {
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const std::string bytes = caption.toStdString();
    for (const ControlTarget target :
         {ControlTarget::btnNewSearch, ControlTarget::btnSaveResults, ControlTarget::btnStartStop,
          ControlTarget::btnCopy, ControlTarget::btnDelete, ControlTarget::btnFind, ControlTarget::btnLanguage}) {
        form.SetControlText(target, bytes);
        auto* button = form.findChild<QToolButton*>(Q(std::string(ControlTargetName(target))));
        // Qt derives a shortcut from a marker in a button's text, so an empty shortcut proves that
        // no marker was left in it. For "Save && Go" the button must hold the text "Save && Go",
        // which is drawn with one "&".
        QVERIFY(button->shortcut().isEmpty());
        // Qt shows "&&" as "&".
        QCOMPARE(button->text(), QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
    }
    form.SetControlText(ControlTarget::Find1, bytes);
    QCOMPARE(fixture.Child<QAction>("Find1")->text(), caption);
    // The caption of the running state comes from the message table rather than through
    // SetControlText, so it is a second way for a marker to reach the button and is checked
    // separately.
    Messages().Stop = bytes;
    form.SetRunning(true);
    QVERIFY(fixture.Child<QToolButton>("btnStartStop")->shortcut().isEmpty());
    form.SetRunning(false);
}

// 120 lines on a screen of 600 pixels: the box stays on the screen, the lines scroll in a text area
// that holds all of them and lets the user select and copy them; title, icon and button stay.
void TestFormMain::longErrorSummaryScrollsInsideTheBox() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    std::vector<std::string> missing;
    std::string expected;
    for (int i = 0; i < 120; ++i) {
        missing.push_back(fixture.Folder() / ("missing-" + std::to_string(i)));
        expected += "\"" + missing.back() + "\" is not a file/folder.\r\n";
    }
    QRect box;
    QRect screen;
    QString areaText;
    bool readOnly = false;
    auto seen = std::make_shared<std::vector<BoxSeen>>();
    WhenModalOpens<QMessageBox>([&](QMessageBox* shown) {
        box = shown->frameGeometry();
        screen = shown->screen()->availableGeometry();
        // Without a text area, areaText stays empty and readOnly false, and the checks after the
        // call fail.
        if (auto* area = shown->findChild<QPlainTextEdit*>()) {
            areaText = area->toPlainText();
            readOnly = area->isReadOnly() && area->isVisible();
        }
        seen->push_back({shown->icon(), shown->windowTitle(), shown->text(), shown->standardButtons()});
        shown->button(QMessageBox::Ok)->click();
    });
    form.WMDropFiles(missing);
    QCOMPARE(seen->size(), size_t(1));
    QCOMPARE(seen->front().icon, QMessageBox::Information);
    QCOMPARE(seen->front().title, QStringLiteral("Summary of errors"));
    QCOMPARE(seen->front().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(box.height() <= screen.height(), qPrintable(QString::number(box.height())));
    QVERIFY(readOnly);
    // The text area shows the lines with their line ends as line breaks.
    QCOMPARE(areaText, Q(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    // A short summary keeps the plain box.
    bool hasArea = true;
    WhenModalOpens<QMessageBox>([&hasArea, seen](QMessageBox* shown) {
        hasArea = shown->findChild<QPlainTextEdit*>() != nullptr;
        // An empty record is enough here, as this box is merely counted.
        seen->push_back({});
        shown->button(QMessageBox::Ok)->click();
    });
    form.WMDropFiles({missing.front()});
    QCOMPARE(seen->size(), size_t(2));
    QVERIFY(!hasArea);
}

void TestFormMain::rowsShowTheirPathAsToolTip() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    // The path need not exist: the row is added but not searched, and the tool tip comes from the
    // path stored in the row.
    const std::string path = fixture.Folder() / "a rather long folder name/and a file.html";
    form.AddResultRow(path, HttpPattern());
    for (int column = 0; column < TResultModel::ColumnCount; ++column) {
        QCOMPARE(form.Model().index(0, column).data(Qt::ToolTipRole).toString(), Q(path));
    }
}

// A language file's "Locale" line gives Qt's own texts (standard buttons, key names, file dialogs)
// that language; a file without it gives back the system's (here C, whose texts are Qt's own).
void TestFormMain::languageFileLocaleTranslatesQtsOwnTexts() {
    const QString catalog = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm");
    // The German texts checked below come from Qt's own catalogue. Where it is not installed they
    // would stay English, so the test is skipped rather than failed.
    if (!QFile::exists(catalog)) {
        QSKIP("Qt's German translations are not installed");
    }
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    TempDir languages;
    ApplyLanguage(languages.Write("de.lng", "File=&Datei\r\nLocale=de\r\n"), &form);
    QCOMPARE(QCoreApplication::translate("QShortcut", "Del"), QStringLiteral("Entf"));
    QCOMPARE(QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText), QStringLiteral("Entf"));
    {
        // The box is not shown; creating its standard buttons is enough to see which language Qt
        // gives them.
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
    }
    ApplyLanguage(languages.Write("en.lng", "File=&File\r\n"), &form);
    QCOMPARE(QCoreApplication::translate("QShortcut", "Del"), QStringLiteral("Del"));
}

void TestFormMain::goOnAfterReadErrorsFinishesTheRowWithItsError() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    // Triggering a checkable action switches it over, and the choice starts off, so one trigger
    // turns it on.
    fixture.Child<QAction>("ContinueOnError1")->trigger();
    QVERIFY(form.ContinuesOnError());
    const std::string pattern = HttpPattern();
    const std::string gone = fixture.Folder().Write("gone.txt", "http://a.example/");
    form.AddResultRow(fixture.Folder().Write("first.txt", "http://c.example/"), pattern);
    form.AddResultRow(gone, pattern);
    // A folder where a file is expected cannot be read either, also as root.
    const std::string folder = fixture.Folder() / "folder.txt";
    std::filesystem::create_directory(folder);
    form.AddResultRow(folder, pattern);
    form.AddResultRow(fixture.Folder().Write("later.txt", "http://b.example/ http://b.example/"), pattern);
    std::filesystem::remove(gone);

    BoxCounter boxes;
    QTest::mouseClick(fixture.Child<QToolButton>("btnStartStop"), Qt::LeftButton);
    QTRY_VERIFY(!form.Running());
    QVERIFY(!form.PassInProgress());
    QCOMPARE(boxes.shown, 0);

    // Rows 1 and 2 fail for different reasons, a file that is gone and a folder, but must end up
    // the same way. Row 3, after both, shows that the pass went on.
    for (const auto& [row, path] : {std::pair{1, gone}, std::pair{2, folder}}) {
        const ResultRow& failed = form.Model().Row(row);
        const std::string message = "Cannot open file \"" + path + "\". ";
        // rfind with position 0 looks at the very start alone, so this asks whether the text
        // begins with the message. The system's reason follows it and is not compared.
        QVERIFY2(failed.failure.rfind(message, 0) == 0, failed.failure.c_str());
        QCOMPARE(failed.statusText, "Error: " + failed.failure);
        QCOMPARE(failed.countText, std::string("0"));
        // The row has a result, though an empty one. That makes it a finished row instead of a
        // pending one, and is why the later pass below leaves it alone.
        QVERIFY(failed.matches.has_value());
        QCOMPARE(failed.matches->Size(), size_t(0));
        // The whole message shows over the status; the path over the other columns.
        const QModelIndex status = form.Model().index(row, TResultModel::ColumnStatus);
        QCOMPARE(status.data(Qt::ToolTipRole).toString(), Q(failed.failure));
        QCOMPARE(form.Model().index(row, TResultModel::ColumnFilename).data(Qt::ToolTipRole).toString(), Q(path));
    }
    // The same link twice in a file counts twice; repeated matches are not merged.
    QCOMPARE(form.Model().Row(3).countText, std::string("2"));
    QCOMPARE(form.Model().Row(3).statusText, std::string("Done."));

    // A later pass does not try the failed rows again.
    fixture.Folder().Write("gone.txt", "http://d.example/");
    // The file exists again and holds a link, so another attempt would set the count to 1.
    QTest::mouseClick(fixture.Child<QToolButton>("btnStartStop"), Qt::LeftButton);
    QTRY_VERIFY(!form.Running());
    QCOMPARE(form.Model().Row(1).countText, std::string("0"));
    QCOMPARE(boxes.shown, 0);
}

// Takes the choice through a full round: switched on and written, read back by a second window,
// switched off and its line removed. The foreign lines in front must come through unchanged each
// time.
void TestFormMain::goOnAfterReadErrorsIsKeptInTheSettings() {
    const std::string other = "[x]\r\nOther=1\r\n";
    std::string written;
    {
        FormFixture fixture(other);
        QVERIFY(!fixture->ContinuesOnError());
        fixture.Child<QAction>("ContinueOnError1")->trigger();
        fixture.Destroy();
        written = ReadAll(fixture.Folder() / "settings.ini");
        // Lines that were in the file keep their place, and the program's own lines are added
        // after them. The choice is written just when it is on.
        QCOMPARE(written, other + "LanguageFile=english.lng\r\nContinueOnError=1\r\n");
    }
    {
        // Starts from the exact text the first window wrote, so this also proves that the program
        // reads its own format.
        FormFixture fixture(written);
        QVERIFY(fixture.Child<QAction>("ContinueOnError1")->isChecked());
        QVERIFY(fixture->ContinuesOnError());
        // Off again, the line goes: the file is as it was without the choice.
        fixture.Child<QAction>("ContinueOnError1")->trigger();
        fixture.Destroy();
        QCOMPARE(ReadAll(fixture.Folder() / "settings.ini"), other + "LanguageFile=english.lng\r\n");
    }
    {
        // Read also when the language file it names fails.
        TempDir languages;
        FormFixture fixture("LanguageFile=" + (languages / "missing.lng") + "\r\nContinueOnError=1\r\n");
        QVERIFY(fixture->ContinuesOnError());
    }
}

void TestFormMain::f5PressesStartStop() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* startStop = fixture.Child<QToolButton>("btnStartStop");
    QSignalSpy clicked(startStop, &QToolButton::clicked);
    // From the list, which has the focus, as from anywhere in the window.
    form.ResultList()->setFocus();
    // The list is empty, so the first timer tick would end the run by itself. The checks follow
    // the key presses directly, without waiting, so that the second F5 is still a Stop.
    QTest::keyClick(form.ResultList(), Qt::Key_F5);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(form.Running());
    QCOMPARE(startStop->text(), QStringLiteral("Stop"));
    QTest::keyClick(form.ResultList(), Qt::Key_F5);
    QVERIFY(!form.Running());
    QCOMPARE(startStop->text(), QStringLiteral("Start"));
    QVERIFY(startStop->toolTip().contains(QStringLiteral("F5")));
}

void TestFormMain::windowBoxesAndDialogsCarryTheIconAndTheirOwner() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const QIcon designed(QStringLiteral(":/icons/velmora.svg"));
    // Without this check, an icon that cannot be loaded would make all the comparisons below
    // equal, each of one null image with another.
    QVERIFY(!designed.pixmap(32, 32).isNull());
    // Icons have no comparison of their own, so they are drawn at 32 by 32 pixels and the images
    // are compared.
    const QImage expected = designed.pixmap(32, 32).toImage();
    QCOMPARE(form.windowIcon().pixmap(32, 32).toImage(), expected);

    // Dialogs: owned by the window (so transient for it), carrying its icon, and asking for no
    // minimise or maximise button.
    KeepDialogsPlain();
    // Shown first because windowHandle() is null until the dialog has a native window. The flags
    // are read from there, as these are the ones given to the window system.
    form.ResultCommands().FindDialog().show();
    const Qt::WindowFlags findFlags = form.ResultCommands().FindDialog().windowHandle()->flags();
    QVERIFY(!(findFlags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(findFlags & Qt::CustomizeWindowHint);
    form.ResultCommands().FindDialog().hide();
    for (QWidget* dialog : std::initializer_list<QWidget*>{form.NewSearchForm(), &form.ResultCommands().FindDialog()}) {
        QCOMPARE(dialog->parentWidget(), static_cast<QWidget*>(&form));
        QVERIFY(dialog->isWindow());
        QCOMPARE(dialog->windowIcon().pixmap(32, 32).toImage(), expected);
    }
    // Boxes: the standard error box and the error summary.
    std::vector<std::pair<QWidget*, QImage>> boxes;
    // An arranged answer serves one box, so this is called again before each box. It notes the
    // owner and the icon while the box is open.
    const auto recordBox = [&boxes] {
        WhenModalOpens<QMessageBox>([&boxes](QMessageBox* box) {
            boxes.emplace_back(box->parentWidget(), box->windowIcon().pixmap(32, 32).toImage());
            box->button(QMessageBox::Ok)->click();
        });
    };
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    recordBox();
    // Guarded turns the exception into the standard error box, so nothing is thrown into the test.
    form.Guarded([] { throw AppError("Broken"); });
    recordBox();
    form.WMDropFiles({fixture.Folder() / "missing"});
    QCOMPARE(boxes.size(), size_t(2));
    for (const auto& [owner, icon] : boxes) {
        QCOMPARE(owner, static_cast<QWidget*>(&form));
        QCOMPARE(icon, expected);
    }
}

// Some texts, such as tool tips and the Find dialog, are not captions in a language file. They
// follow the locale that the file names, and go back to English when a file without a locale is
// applied.
void TestFormMain::interfaceLanguageTranslatesTextsBeyondTheLanguageFile() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    TFindDialog& find = form.ResultCommands().FindDialog();
    QCOMPARE(find.windowTitle(), QStringLiteral("Find"));
    // The German language file that ships with the program names the locale de.
    ApplyLanguage(VELMORA_SOURCE_DIR "/lang/deutsch.lng", &form);
    // Qt tells the windows of a new translation through their event queues.
    QTRY_COMPARE(find.windowTitle(), QStringLiteral("Suchen"));
    QCOMPARE(find.findChild<QPushButton*>(QStringLiteral("btnFindNext"))->text(), QStringLiteral("&Weitersuchen"));
    QCOMPARE(fixture.Child<QToolButton>("btnNewSearch")->toolTip(), QStringLiteral("Eine neue Suche beginnen"));
    QCOMPARE(fixture.Child<QToolButton>("btnStartStop")->toolTip(),
             QStringLiteral("Die aktuelle Suche starten oder anhalten (F5)"));
    QCOMPARE(fixture.Child<QAction>("ContinueOnError1")->text(), QStringLiteral("Nach Lesefehlern &fortfahren"));
    // Extract depth is called after what it does: how deep archives are unpacked.
    form.NewSearchForm()->ApplyCaptions(Messages());
    QCOMPARE(form.NewSearchForm()->findChild<QLabel*>(QStringLiteral("lblExtractDepth"))->text(),
             QStringLiteral("Entpacktiefe"));
    // An error row in German.
    fixture.Child<QAction>("ContinueOnError1")->trigger();
    // The path names no file, which together with the choice switched on above gives a finished
    // row with an error text and no box.
    form.AddResultRow(fixture.Folder() / "missing.txt", HttpPattern());
    QTest::mouseClick(fixture.Child<QToolButton>("btnStartStop"), Qt::LeftButton);
    QTRY_VERIFY(!form.Running());
    // Just the word in front is translated; the message after it stays in English.
    QVERIFY2(form.Model().Row(0).statusText.rfind("Fehler: Cannot open file", 0) == 0,
             form.Model().Row(0).statusText.c_str());

    // A language file without a locale: the system's, English here.
    TempDir languages;
    ApplyLanguage(languages.Write("en.lng", "File=&File\r\n"), &form);
    QTRY_COMPARE(find.windowTitle(), QStringLiteral("Find"));
    QCOMPARE(fixture.Child<QToolButton>("btnNewSearch")->toolTip(), QStringLiteral("Start a new search"));
}

void TestFormMain::newSearchShowsWaitCursorAndProgressWhileComposing() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TempDir data;
    for (int i = 0; i < 50; ++i) {
        data.Write("f" + std::to_string(i) + ".txt", "http://a.example/");
    }
    auto* progress = fixture.Child<QProgressBar>("ProgressBar");
    // Both flags start as false, so the test also fails if no row is inserted at all.
    bool waitCursorWhileQueued = false;
    bool progressWhileQueued = false;
    // The rows go in while the search is still being composed, and the signal is delivered on the
    // spot. That makes it the one place to see the cursor and the bar, as both are gone when the
    // trigger below returns.
    QObject::connect(&form.Model(), &QAbstractItemModel::rowsInserted, [&] {
        waitCursorWhileQueued =
            QApplication::overrideCursor() != nullptr && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        progressWhileQueued = progress->isVisible();
    });
    // The dialog is modal, so the handler fills in the folder with its 50 files and presses OK
    // while the trigger below is still waiting for it.
    WhenModalOpens<TFormNewSearch>([&data](TFormNewSearch* dialog) {
        dialog->AddEntries({data.Path()});
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    fixture.Child<QAction>("NewSearch1")->trigger();
    // Checked without waiting: the rows are all in the list by the time the menu entry has been
    // handled.
    QCOMPARE(form.Model().Size(), 50);
    QVERIFY(waitCursorWhileQueued);
    QVERIFY(progressWhileQueued);
    // Over once the rows are in.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(progress->isHidden());
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included after it
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestFormMain)
#include "test_Unit1.moc"
