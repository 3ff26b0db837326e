// The New Search dialog driven through its real widgets, and the searches it starts in the main
// window: composing, confirming, cancelling, captions, the spinner, the file dialog and drops.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <filesystem>

#include "../core/FolderFiles.h"
#include "core/expansion.h"
#include "core/patterns.h"
#include "i18n/Language.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/TUpDown.h"
#include "ui/Unit2.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

// Counts the message boxes that show, and answers each with No or OK.
class BoxWatcher : public QObject {
public:
    // The filter sits on the application object, so events for the program's widgets pass through
    // it before they reach their targets. The QApplication must therefore exist before a watcher
    // is made and still exist when the watcher goes.
    BoxWatcher() { qApp->installEventFilter(this); }
    ~BoxWatcher() override { qApp->removeEventFilter(this); }
    QStringList titles;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box != nullptr && event->type() == QEvent::Show) {
            titles.append(box->windowTitle());
            // The Show event is still being delivered at this point, so the answer is put off to
            // the next turn of the event loop. With the box as context object, the timer is
            // dropped if the box is destroyed first.
            QTimer::singleShot(0, box, [box] { box->done(QMessageBox::No); });
        }
        // False lets the event go on to its target, so the watched boxes still open as usual.
        return false;
    }
};

// Lists the path of each result row in model order, repeats included, so that comparing with an
// expected list checks order and number of rows as well as the paths.
std::vector<std::string> Paths(const TFormMain& form) {
    std::vector<std::string> paths;
    for (const ResultRow& row : const_cast<TFormMain&>(form).Model().Rows()) {
        paths.push_back(row.path);
    }
    return paths;
}

}  // namespace

// Qt Test runs the private slots as tests in the order of declaration. A slot ending in _data
// fills the table for the test of the same name, which then runs once for each row; init and
// cleanup run around each of those runs, initTestCase and cleanupTestCase once for the whole
// class.
class TestFormNewSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void composedSearchRunsToTheEnd();
    void entryThatIsNothingGivesTheSummaryBox();
    void summaryLineThatCannotBeBuiltStopsTheSearch();
    void okWithoutEntriesStillStartsThePass();
    void okTwiceQueuesTwice();
    void searchConfirmedDuringPassJoinsThatPass();
    void customTypesShowTheTextBox_data();
    void customTypesShowTheTextBox();
    void customTextMakesThePattern();
    void tidyLinksAndRegionMakeTheSearch();
    void tidyLinksIsKeptInTheSettings();
    void deleteAndClearAskAndCancelKeepsChanges();
    void languageCaptionsShowWhenTheDialogOpens();
    void dropQueuesUnderTheDialogsSearchType();
    void spinnerStaysWithinItsRange_data();
    void spinnerStaysWithinItsRange();
    void fileDialogKeepsTheLastConfirmedFilter();
    void layoutFollowsTheAnchors();
    void focusStartsAtTheFirstControlEachTime();

private:
    // Opens the dialog through the window's tool bar button and runs compose inside it.
    void RunNewSearch(std::function<void(TFormNewSearch&)> compose);
    // Looks through the whole widget tree of the dialog by object name and type. It works while
    // the dialog is hidden too, and gives null if either the name or the type does not fit.
    template <class T>
    T* Child(const char* name) {
        return m_fixture->Form().NewSearchForm()->findChild<T*>(QString::fromLatin1(name));
    }

    // Held for the whole run of the class, while the window below is made anew for each test.
    // Members are destroyed in reverse order, so a window still present would go before this does.
    std::unique_ptr<ScopedCurrentFolder> m_currentFolder;
    std::unique_ptr<FormFixture> m_fixture;
};

void TestFormNewSearch::initTestCase() {
    m_currentFolder = std::make_unique<ScopedCurrentFolder>();
}

void TestFormNewSearch::cleanupTestCase() {
    m_currentFolder.reset();
}

namespace {

// Enter where no push button has the focus (here the list of entries) presses the default button, OK.
void PressEnterOutsideTheButtons(TFormNewSearch& dialog) {
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lbFiles"));
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Return);
}

}  // namespace

void TestFormNewSearch::init() {
    // A new main window and dialog for each test and each data row, so that entries, the chosen
    // type and result rows from one do not reach the next.
    m_fixture = std::make_unique<FormFixture>();
}

void TestFormNewSearch::cleanup() {
    m_fixture.reset();
}

// The handler has to be set up before the click, because the click returns only after the dialog
// has closed again. So compose must itself close the dialog, by OK, Cancel, Enter or Escape. A
// failed check inside compose or in here leaves only that function; the calling test is marked as
// failed but goes on.
void TestFormNewSearch::RunNewSearch(std::function<void(TFormNewSearch&)> compose) {
    bool opened = false;
    WhenModalOpens<TFormNewSearch>([&opened, compose](TFormNewSearch* dialog) {
        opened = true;
        compose(*dialog);
    });
    QTest::mouseClick(m_fixture->Child<QToolButton>("btnNewSearch"), Qt::LeftButton);
    // Without this flag, a click that opened nothing would skip the checks in compose and the test
    // could still pass.
    QVERIFY(opened);
    QVERIFY(!m_fixture->Form().NewSearchForm()->isVisible());
}

void TestFormNewSearch::composedSearchRunsToTheEnd() {
    TFormMain& form = m_fixture->Form();
    TempDir data;
    // Two addresses in different letter case: both have to be counted, which gives the "2"
    // expected below.
    const std::string page = data.Write("page.html", "write to mailto:a@b.example or MAILTO:c@d.example");
    const std::string other = data.Write("other.txt", "http://x.example/ mailto:e@f.example");
    data.Write("folder/one.txt", "mailto:g@h.example");
    data.Write("folder/sub/two.txt", "nothing");
    data.Write("folder/three.txt", "");
    std::vector<std::string> folderFiles;
    // The expected order of the folder's files is taken from this helper instead of being written
    // out, so the test assumes no order of its own for files within a folder.
    testing::CollectFolderPaths(data / "folder", folderFiles);

    RunNewSearch([&](TFormNewSearch& dialog) {
        QCOMPARE(dialog.SearchType(), DefaultSearchType);
        auto* add = dialog.findChild<QPushButton*>(QStringLiteral("btnAdd"));
        auto* popup = dialog.findChild<QMenu*>(QStringLiteral("pmFilesFolders"));
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_VERIFY(popup->isVisible());
        // The menu opens with its top left corner at the bottom left corner of the button, hence
        // the point (0, height) in the button's own coordinates.
        QCOMPARE(popup->pos(), add->mapToGlobal(QPoint(0, add->height())));
        // The menu is only checked for its place. The two actions are then triggered directly, so
        // it must not stay open over the dialogs that follow.
        popup->hide();

        AcceptNextFileDialog(Q(data.Path()), {QStringLiteral("page.html"), QStringLiteral("other.txt")});
        dialog.findChild<QAction*>(QStringLiteral("Files1"))->trigger();
        WhenModalOpens<QFileDialog>([&data](QFileDialog* browser) {
            QCOMPARE(browser->windowTitle(), QStringLiteral("Choose folder"));
            browser->setDirectory(Q(data.Path()));
            // The folder is typed into the name field relative to the directory set just before,
            // so the directory has to be set first.
            browser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("folder"));
            // QFileDialog declares accept() as protected while QDialog has it public. The cast
            // only gets past the access check; the call is virtual and still runs the file
            // dialog's own version.
            static_cast<QDialog*>(browser)->accept();
        });
        dialog.findChild<QAction*>(QStringLiteral("Folders1"))->trigger();
        // Chosen files keep the order of selection, and the folder is one entry here; it is
        // expanded into its files only when the search is confirmed.
        QCOMPARE(dialog.Entries(), (std::vector<std::string>{page, other, data / "folder"}));

        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("cbSearchType"));
        types->setFocus();
        // Starting from the default type, two steps down reach "mailto:", which is index 5 in the
        // list; the pattern and the type checked at the end use that same index.
        QTest::keyClick(types, Qt::Key_Down);
        QTest::keyClick(types, Qt::Key_Down);
        QCOMPARE(types->currentText(), QStringLiteral("mailto:"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });

    std::vector<std::string> expected{page, other};
    expected.insert(expected.end(), folderFiles.begin(), folderFiles.end());
    QCOMPARE(Paths(form), expected);
    // The rows are in place as soon as the dialog has closed, while the searching itself runs
    // later from the event loop. That is why the paths can be compared before the wait.
    QVERIFY(form.Running());
    QTRY_VERIFY(!form.Running());
    // The http link in other.txt does not count under the mailto type, so that file has 1. Files
    // without a match, even an empty one, still get a row with "0" and end as "Done.".
    const std::map<std::string, std::string> counts{{page, "2"},
                                                    {other, "1"},
                                                    {data / "folder/one.txt", "1"},
                                                    {data / "folder/sub/two.txt", "0"},
                                                    {data / "folder/three.txt", "0"}};
    for (const ResultRow& row : form.Model().Rows()) {
        QCOMPARE(row.statusText, std::string("Done."));
        QCOMPARE(row.countText, counts.at(row.path));
        QCOMPARE(row.pattern, PatternForSearchType(5, ""));
    }
    // Matching ignores case, but the stored match keeps the spelling found in the file.
    QCOMPARE(std::string((*form.Model().Row(0).matches)[1]), std::string("MAILTO:c@d.example"));
    // The dialog keeps its entries and type for the next search.
    QCOMPARE(form.NewSearchForm()->Entries().size(), size_t(3));
    QCOMPARE(form.NewSearchForm()->SearchType(), 5);
}

void TestFormNewSearch::entryThatIsNothingGivesTheSummaryBox() {
    TFormMain& form = m_fixture->Form();
    TempDir data;
    const std::string file = data.Write("a.txt", "http://a.example/");
    const std::string missing = data / "missing.txt";
    // The good entry stands between two bad ones, which shows that a bad entry neither ends the
    // run nor keeps the next entry from being queued.
    form.NewSearchForm()->AddEntries({missing, file, ""});
    auto seen = std::make_shared<std::vector<BoxSeen>>();
    // The box appears while the dialog's OK is being handled, inside RunNewSearch, so its answer
    // has to be arranged before that call.
    AnswerNextBox(QMessageBox::Ok, seen);
    RunNewSearch([](TFormNewSearch& dialog) { PressEnterOutsideTheButtons(dialog); });
    QCOMPARE(seen->size(), size_t(1));
    QCOMPARE(seen->front().icon, QMessageBox::Information);
    QCOMPARE(seen->front().title, QStringLiteral("Summary of errors"));
    QCOMPARE(seen->front().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Bad entries are gathered into one box, a line for each in entry order and each ending in a
    // carriage return and line feed. The empty entry appears as a pair of quotes with nothing
    // between them.
    QCOMPARE(seen->front().text, QStringLiteral("\"") + Q(missing) +
                                     QStringLiteral("\" is not a file/folder.\r\n\"\" is not a file/folder.\r\n"));
    // Only the real file gets a row; the two bad entries leave no trace in the results.
    QCOMPARE(Paths(form), std::vector<std::string>{file});
    QTRY_VERIFY(!form.Running());
    QCOMPARE(form.Model().Row(0).countText, std::string("1"));
}

void TestFormNewSearch::summaryLineThatCannotBeBuiltStopsTheSearch() {
    TFormMain& form = m_fixture->Form();
    TempDir data;
    const std::string file = data.Write("a.txt", "http://a.example/");
    // The failing entry is the second of three: the file before it shows that finished rows stay,
    // and b.txt after it, which exists, shows that the run does not go on.
    form.NewSearchForm()->AddEntries({file, data / "missing", data.Write("b.txt", "")});
    // A language file asked for a number where the path goes.
    Messages().msgIsNotFileFolder = "%d is missing";
    auto seen = std::make_shared<std::vector<BoxSeen>>();
    AnswerNextBox(QMessageBox::Ok, seen);
    RunNewSearch([](TFormNewSearch& dialog) { PressEnterOutsideTheButtons(dialog); });
    QCOMPARE(seen->size(), size_t(1));
    // The icon tells the two cases apart: Critical for a message that cannot be built, Information
    // for the ordinary summary.
    QCOMPARE(seen->front().icon, QMessageBox::Critical);
    // The run stops at the failing entry; the rows added before it stay, and no pass is started.
    QCOMPARE(Paths(form), std::vector<std::string>{file});
    QVERIFY(!form.Running());
    // Running() alone would not show a tick still to come, so the timer that starts the pass is
    // checked as well.
    QVERIFY(!m_fixture->Child<QTimer>("TimerProcessActive")->isActive());
}

void TestFormNewSearch::okWithoutEntriesStillStartsThePass() {
    TFormMain& form = m_fixture->Form();
    // An unexpected box would wait for an answer and block the test. The watcher closes it and
    // notes its title, so the check for an empty list fails instead.
    BoxWatcher boxes;
    QSignalSpy ticks(m_fixture->Child<QTimer>("TimerProcessActive"), &QTimer::timeout);
    RunNewSearch([](TFormNewSearch& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    // Even with nothing queued, OK puts the window into its running state, and the button reads
    // "Stop" until the timer has ticked.
    QVERIFY(form.Running());
    QCOMPARE(m_fixture->Child<QToolButton>("btnStartStop")->text(), QStringLiteral("Stop"));
    QTRY_VERIFY(!form.Running());
    QCOMPARE(m_fixture->Child<QToolButton>("btnStartStop")->text(), QStringLiteral("Start"));
    // A single tick is enough to find that there is nothing to do and to end the pass; the timer
    // does not go on ticking.
    QCOMPARE(ticks.count(), 1);
    QCOMPARE(form.Model().Size(), 0);
    QVERIFY(boxes.titles.isEmpty());

    // Cancel queues nothing and starts nothing.
    RunNewSearch([](TFormNewSearch& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    QVERIFY(!form.Running());
    QVERIFY(!m_fixture->Child<QTimer>("TimerProcessActive")->isActive());
}

void TestFormNewSearch::okTwiceQueuesTwice() {
    TFormMain& form = m_fixture->Form();
    TempDir data;
    const std::string file = data.Write("a.txt", "http://a.example/");
    data.Write("d/b.txt", "http://b.example/");
    // The entries stay in the dialog after OK, so confirming a second time queues the same file
    // and folder again without adding them anew.
    form.NewSearchForm()->AddEntries({file, data / "d"});
    const auto ok = [](TFormNewSearch& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    };
    RunNewSearch(ok);
    QTRY_VERIFY(!form.Running());
    // The file gets a second link between the passes. Its first row must keep the old count of 1
    // and its new row must show 2, which tells searching the new rows apart from searching all of
    // them again.
    data.Write("a.txt", "http://a.example/ http://c.example/");
    RunNewSearch(ok);
    // Rows are not merged by path: each OK appends its own set, after the rows already there.
    QCOMPARE(Paths(form), (std::vector<std::string>{file, data / "d/b.txt", file, data / "d/b.txt"}));
    QTRY_VERIFY(!form.Running());
    // The second pass searched only the new rows.
    QCOMPARE(form.Model().Row(0).countText, std::string("1"));
    QCOMPARE(form.Model().Row(2).countText, std::string("2"));
    QCOMPARE(form.Model().Row(3).statusText, std::string("Done."));
}

void TestFormNewSearch::searchConfirmedDuringPassJoinsThatPass() {
    TFormMain& form = m_fixture->Form();
    TempDir data;
    const std::string first = data.Write("a.txt", "http://a.example/");
    const std::string second = data.Write("b.txt", "http://b.example/ http://c.example/");
    form.NewSearchForm()->AddEntries({first});
    // The spy is set up before the first search, so that it counts the ticks of the whole
    // sequence.
    QSignalSpy ticks(m_fixture->Child<QTimer>("TimerProcessActive"), &QTimer::timeout);
    bool secondSearchOpened = false;
    // The handler has to disconnect itself, but the connection is known only once connect() has
    // returned. The handler therefore holds a shared pointer that is filled in by the assignment
    // below.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&form.Model(), &QAbstractItemModel::dataChanged, this, [&, connection] {
        // The model reports other changes through this signal too. Only the extracting text in row
        // 0 means that the pass is at work on the first file.
        if (form.Model().Row(0).statusText != Messages().msgExtracting) {
            return;
        }
        // Later changes to row 0 must not open yet another dialog, so the handler runs its second
        // half once only.
        disconnect(*connection);
        // The second search opens from inside the pass, which waits until the dialog has closed.
        WhenModalOpens<TFormNewSearch>([&](TFormNewSearch* dialog) {
            secondSearchOpened = true;
            QVERIFY(form.PassInProgress());
            dialog->AddEntries({second});
            PressEnterOutsideTheButtons(*dialog);
        });
        // The click is queued because a direct one would run the dialog inside the model's signal,
        // holding up the code that is changing the row. Queued, it is delivered when events are
        // next processed, and the check of PassInProgress() above confirms that the pass is still
        // under way then.
        QMetaObject::invokeMethod(m_fixture->Child<QToolButton>("btnNewSearch"), &QToolButton::click,
                                  Qt::QueuedConnection);
    });
    RunNewSearch([](TFormNewSearch& dialog) { PressEnterOutsideTheButtons(dialog); });
    QTRY_VERIFY(!form.Running());
    QVERIFY(secondSearchOpened);
    // The dialog still holds the first file when the second is added, so the second OK queues
    // both: one row from the first search and two from the second.
    QCOMPARE(Paths(form), (std::vector<std::string>{first, first, second}));
    QCOMPARE(form.Model().Row(2).countText, std::string("2"));
    QCOMPARE(form.Model().Row(1).statusText, std::string("Done."));
    // One tick in all means that the rows added meanwhile were handled by the pass already
    // running, not by a second one.
    QCOMPARE(ticks.count(), 1);
}

// Each row gives an index in the type list and whether the text box shows for it. The indexes 10
// and 11 check the border between fixed and custom types, and index 0 the start of the list.
void TestFormNewSearch::customTypesShowTheTextBox_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("shown");
    QTest::newRow("http://") << 3 << false;
    QTest::newRow("fax") << 10 << false;
    QTest::newRow("Custom Link") << 11 << true;
    QTest::newRow("Custom Text") << 12 << true;
    QTest::newRow("file://") << 0 << false;
}

void TestFormNewSearch::customTypesShowTheTextBox() {
    QFETCH(int, type);
    QFETCH(bool, shown);
    TFormNewSearch& dialog = *m_fixture->Form().NewSearchForm();
    auto* types = Child<QComboBox>("cbSearchType");
    auto* text = Child<QLineEdit>("edSearchText");
    QCOMPARE(types->count(), SearchTypeCount);
    QCOMPARE(types->itemText(3), QStringLiteral("http://"));
    QCOMPARE(types->itemText(12), QStringLiteral("Custom Text"));
    // The dialog itself is not shown in this test, so isVisible() would be false for any control.
    // isVisibleTo() asks whether the text box would show if the dialog did.
    QVERIFY(!text->isVisibleTo(&dialog));

    // Through a custom type first, so that the text box has been shown and given a text.
    types->setCurrentIndex(11);
    QVERIFY(text->isVisibleTo(&dialog));
    QTest::keyClicks(text, QStringLiteral("kept"));
    types->setCurrentIndex(type);
    QCOMPARE(text->isVisibleTo(&dialog), shown);
    // Hiding the box must not empty it: the text typed under one custom type is still there after
    // a change to a fixed type and back to a custom one.
    QCOMPARE(text->text(), QStringLiteral("kept"));
    types->setCurrentIndex(12);
    QVERIFY(text->isVisibleTo(&dialog));
    QCOMPARE(dialog.CustomText(), std::string("kept"));
}

void TestFormNewSearch::customTextMakesThePattern() {
    TFormMain& form = m_fixture->Form();
    TempDir data;
    // The custom text is taken literally and without regard to case, so "a+b" and "A+B" match and
    // the count is 2. Read as a regular expression, a+b would match only "aab" and give 1.
    const std::string file = data.Write("a.txt", "a+b A+B aab");
    form.NewSearchForm()->AddEntries({file});
    RunNewSearch([](TFormNewSearch& dialog) {
        dialog.findChild<QComboBox*>(QStringLiteral("cbSearchType"))->setCurrentIndex(12);
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("edSearchText")), QStringLiteral("a+b"));
        PressEnterOutsideTheButtons(dialog);
    });
    QTRY_VERIFY(!form.Running());
    QCOMPARE(form.Model().Row(0).pattern, PatternForSearchType(12, "a+b"));
    QCOMPARE(form.Model().Row(0).countText, std::string("2"));
}

// The new types, "Tidy links" and the region field, set by hand as a user does, reach the rows'
// search; a region that no country has keeps the dialog open with a message.
void TestFormNewSearch::tidyLinksAndRegionMakeTheSearch() {
    TFormMain& form = m_fixture->Form();
    TempDir data;
    // The link is followed by a bracket and a full stop and contains an HTML entity, which gives
    // tidying something to do. The phone number is in national form, so it needs a region to be
    // completed.
    const std::string file = data.Write("a.txt", "(see http://a.example/x&amp;y). Tel. 030 1234567");
    form.NewSearchForm()->AddEntries({file});
    auto seen = std::make_shared<std::vector<BoxSeen>>();
    RunNewSearch([&seen](TFormNewSearch& dialog) {
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("cbSearchType"));
        QCOMPARE(types->count(), SearchTypeCount);
        QCOMPARE(types->itemText(13), QStringLiteral("Any link"));
        QCOMPARE(types->itemText(15), QStringLiteral("Phone number (checked)"));
        auto* tidy = dialog.findChild<QCheckBox*>(QStringLiteral("chkTidyLinks"));
        QVERIFY(tidy->isVisible());
        QVERIFY(!tidy->isChecked());
        types->setCurrentIndex(15);
        QTest::mouseClick(tidy, Qt::LeftButton);
        auto* region = dialog.findChild<QLineEdit*>(QStringLiteral("edRegion"));
        QVERIFY(region->isVisible());
        // Selecting everything first makes the typed letters replace what the field holds. It
        // accepts two letters at most, so typing after existing ones could be refused.
        region->selectAll();
        QTest::keyClicks(region, QStringLiteral("xx1"));
        QCOMPARE(region->text(), QStringLiteral("xx"));  // letters only, two at most
        // The refusal box comes up while the click on OK is being handled, so its answer is
        // arranged first.
        AnswerNextBox(QMessageBox::Ok, seen);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        // The refused region must leave the dialog open, so that the region can be corrected and
        // OK pressed again in the same session.
        QVERIFY(dialog.isVisible());
        region->selectAll();
        QTest::keyClicks(region, QStringLiteral("de"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    QCOMPARE(seen->size(), size_t(1));
    QCOMPARE(seen->front().icon, QMessageBox::Warning);
    // The field shows "xx" but the message names "XX": the region is put into capitals before it
    // is looked up. In the same way "de" ends as "DE" in the choices checked below.
    QVERIFY(seen->front().text.contains(QStringLiteral("\"XX\"")));
    QTRY_VERIFY(!form.Running());
    QCOMPARE(form.Model().Row(0).pattern, PatternForSearchType(15, "", {true, "DE"}));
    // With region DE the leading zero of 030 1234567 is dropped and +49 put in front, giving
    // +49301234567. The link in the same file is not among the matches for this type.
    QCOMPARE(std::vector<std::string>(form.Model().Row(0).matches->begin(), form.Model().Row(0).matches->end()),
             std::vector<std::string>{"+49301234567"});
    QCOMPARE(form.NewSearchForm()->Choices().region, std::string("DE"));

    // Custom types take a text instead of a region; "Any link" keeps the choice of tidy.
    RunNewSearch([](TFormNewSearch& dialog) {
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("cbSearchType"));
        types->setCurrentIndex(12);
        QVERIFY(!dialog.findChild<QLineEdit*>(QStringLiteral("edRegion"))->isVisible());
        QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("edSearchText"))->isVisible());
        types->setCurrentIndex(13);
        QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("edRegion"))->isVisible());
        QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("chkTidyLinks"))->isChecked());
        PressEnterOutsideTheButtons(dialog);
    });
    QTRY_VERIFY(!form.Running());
    // The second search appended a row for the same file, so its result is in row 1. The expected
    // pattern names no region, although the phone search before it used DE.
    QCOMPARE(form.Model().Row(1).pattern, PatternForSearchType(13, "", {true, ""}));
    // Tidying cuts the closing bracket and full stop after the link and turns &amp; into &, so
    // "x&amp;y)." ends as "x&y".
    QCOMPARE(std::string((*form.Model().Row(1).matches)[0]), std::string("http://a.example/x&y"));
}

// "Tidy links" is off at first and writes no line; once on, settings.ini keeps it for the next run.
void TestFormNewSearch::tidyLinksIsKeptInTheSettings() {
    // Carries the settings text from one round to the next. Round one starts from an empty text
    // with the box off and turns it on; round two starts from the file that round one left, finds
    // the box on and turns it off.
    std::string written;
    for (const bool tidy : {true, false}) {
        auto fixture = std::make_unique<FormFixture>(written);
        QCOMPARE(fixture->Form().NewSearchForm()->TidyLinks(), !tidy);
        // RunNewSearch works on m_fixture, so the new window has to be moved there first. The move
        // also destroys the window left by init() or by the round before.
        m_fixture = std::move(fixture);
        RunNewSearch([tidy](TFormNewSearch& dialog) {
            dialog.findChild<QCheckBox*>(QStringLiteral("chkTidyLinks"))->setChecked(tidy);
            PressEnterOutsideTheButtons(dialog);
        });
        QTRY_VERIFY(!m_fixture->Form().Running());
        // The settings file is read after the window has gone, but the fixture itself must live
        // on, since its folder is still needed to find the file.
        m_fixture->Destroy();
        written = ReadAll(m_fixture->Folder() / "settings.ini");
        // Off is stored as the absence of the line, so turning the box off again has to remove
        // TidyLinks=1 rather than write a zero.
        QCOMPARE(written, std::string("LanguageFile=english.lng\r\n") + (tidy ? "TidyLinks=1\r\n" : ""));
    }
}

void TestFormNewSearch::deleteAndClearAskAndCancelKeepsChanges() {
    TFormNewSearch& dialog = *m_fixture->Form().NewSearchForm();
    // These names need not exist on disk, because both sessions below end in Cancel or Escape and
    // the entries are not looked up.
    dialog.AddEntries({"a", "b", "c", "d"});
    auto seen = std::make_shared<std::vector<BoxSeen>>();
    RunNewSearch([&seen](TFormNewSearch& shown) {
        auto* list = shown.findChild<QListWidget*>(QStringLiteral("lbFiles"));
        auto* remove = shown.findChild<QPushButton*>(QStringLiteral("btnDelete"));
        // The chosen rows, b and d, are not neighbours. Removing b moves d from index 3 to 2, so a
        // deletion that went by the old indexes would not leave exactly a and c.
        list->item(1)->setSelected(true);
        list->item(3)->setSelected(true);
        AnswerNextBox(QMessageBox::No, seen);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(list->count(), 4);
        AnswerNextBox(QMessageBox::Yes, seen);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(shown.Entries(), (std::vector<std::string>{"a", "c"}));
        // Cancel only means that no search starts. The deletion is not undone, which the next
        // session checks by finding a and c.
        QTest::mouseClick(shown.findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    QCOMPARE(seen->size(), size_t(2));
    for (const BoxSeen& box : *seen) {
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
        QCOMPARE(box.title, QStringLiteral("Confirm delete"));
        QCOMPARE(box.text, QStringLiteral("Are you sure you want to delete the selected results?"));
    }
    QCOMPARE(m_fixture->Form().Model().Size(), 0);

    // Clear's texts come from the message table, which a language file replaces; Delete's do not.
    Messages().msgConfirmClear = "<b>Alles</b> weg?";
    Messages().titleConfirmClear = "Leeren";
    // This text is changed to show that the Delete box does not use it: the box must still show
    // the English question below.
    Messages().msgConfirmDeletion = "Zeilen weg?";
    seen->clear();
    RunNewSearch([&seen](TFormNewSearch& shown) {
        QCOMPARE(shown.Entries(), (std::vector<std::string>{"a", "c"}));
        auto* clear = shown.findChild<QPushButton*>(QStringLiteral("btnClear"));
        AnswerNextBox(QMessageBox::No, seen);
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(shown.Entries().size(), size_t(2));
        AnswerNextBox(QMessageBox::Yes, seen);
        // Nothing is selected now, yet Delete still asks, and a Yes leaves both entries in place.
        // That box is the second of the three counted below.
        QTest::mouseClick(shown.findChild<QPushButton*>(QStringLiteral("btnDelete")), Qt::LeftButton);
        QCOMPARE(shown.Entries().size(), size_t(2));
        AnswerNextBox(QMessageBox::Yes, seen);
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(shown.Entries().empty());
        QTest::keyClick(&shown, Qt::Key_Escape);
    });
    QCOMPARE(seen->size(), size_t(3));
    QCOMPARE((*seen)[0].title, QStringLiteral("Leeren"));
    QCOMPARE((*seen)[0].text, QStringLiteral("<b>Alles</b> weg?"));
    for (const BoxSeen& box : *seen) {
        // Plain text format makes the tags in "<b>Alles</b> weg?" show as typed instead of turning
        // the word bold.
        QCOMPARE(box.format, Qt::PlainText);
    }
    QCOMPARE((*seen)[1].text, QStringLiteral("Are you sure you want to delete the selected results?"));
    // Escape does not bring back what Clear removed; the list stays empty after the dialog has
    // closed.
    QVERIFY(dialog.Entries().empty());
}

void TestFormNewSearch::languageCaptionsShowWhenTheDialogOpens() {
    TFormMain& form = m_fixture->Form();
    TempDir languages;
    // No "Folders" key: that caption becomes empty.
    const std::string file = languages.Write("de.lng",
                                             "NewSearch=&Neue Suche\r\nFiles= Dateien \r\nAdd=Hinzu...\r\n"
                                             "Delete=Entfernen\r\nClear=Leeren\r\nSearchType=<i>Suchart</i>\r\n"
                                             "ExtractDepth=Tiefe\r\nOK=Gut\r\nCancel=Abbruch\r\n");
    ApplyLanguage(file, &form);
    RunNewSearch([](TFormNewSearch& dialog) {
        // The file has "&Neue Suche"; the ampersand that marks an access key is taken out for the
        // window title, and also for the tool button checked at the end.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Neue Suche"));
        // The spaces around the value in the language file are kept, not trimmed. The same key
        // supplies the caption of the Files menu item checked below.
        QCOMPARE(dialog.findChild<QGroupBox*>(QStringLiteral("gbFiles"))->title(), QStringLiteral(" Dateien "));
        const struct {
            const char* name;
            const char* caption;
        } buttons[] = {{"btnAdd", "Hinzu..."},
                       {"btnDelete", "Entfernen"},
                       {"btnClear", "Leeren"},
                       {"btnOK", "Gut"},
                       {"btnCancel", "Abbruch"}};
        for (const auto& button : buttons) {
            QCOMPARE(dialog.findChild<QPushButton*>(QString::fromLatin1(button.name))->text(),
                     QString::fromLatin1(button.caption));
        }
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblSearchType"))->text(), QStringLiteral("<i>Suchart</i>"));
        // The label has to be set to plain text, since a QLabel left to detect the format could
        // show the tags of <i>Suchart</i> as italics.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblSearchType"))->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblExtractDepth"))->text(), QStringLiteral("Tiefe"));
        QCOMPARE(dialog.findChild<QAction*>(QStringLiteral("Files1"))->text(), QStringLiteral(" Dateien "));
        QCOMPARE(dialog.findChild<QAction*>(QStringLiteral("Folders1"))->text(), QString());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QCOMPARE(m_fixture->Child<QToolButton>("btnNewSearch")->text(), QStringLiteral("Neue Suche"));
}

void TestFormNewSearch::dropQueuesUnderTheDialogsSearchType() {
    TFormMain& form = m_fixture->Form();
    TempDir data;
    const std::string file = data.Write("mail.txt", "mailto:a@b.example http://c.example/");
    // The dialog is not opened in this test. A drop on the main window takes the type from the
    // hidden dialog, so setting its list is enough.
    Child<QComboBox>("cbSearchType")->setCurrentIndex(5);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QMimeData mime;
    // The same file is given twice, to show that a drop does not remove duplicates: both become
    // rows.
    mime.setUrls({QUrl::fromLocalFile(Q(file)), QUrl::fromLocalFile(Q(file))});
    const QPoint at = form.rect().center();
    // The drop is preceded by a drag enter event, as in a real drag, where the window first says
    // whether it takes the data.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    QCOMPARE(Paths(form), (std::vector<std::string>{file, file}));
    QTRY_VERIFY(!form.Running());
    for (const ResultRow& row : form.Model().Rows()) {
        QCOMPARE(row.pattern, PatternForSearchType(5, ""));
        // A count of 1 shows both that the drop started the search without any OK, and that the
        // http link was passed over under the mailto type.
        QCOMPARE(row.countText, std::string("1"));
    }
}

void TestFormNewSearch::spinnerStaysWithinItsRange_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("shown");
    QTest::newRow("down from 0") << "0" << -1 << "0";
    QTest::newRow("up from 0") << "0" << 2 << "2";
    QTest::newRow("up past 100") << "98" << 5 << "100";
    // A typed value is first brought into the range and then stepped: 250 becomes 100, and one
    // step down gives 99. In the next row, text that is not a number counts as 0, so one step up
    // gives 1.
    QTest::newRow("typed beyond range") << "250" << -1 << "99";
    QTest::newRow("typed text") << "deep" << 1 << "1";
}

void TestFormNewSearch::spinnerStaysWithinItsRange() {
    QFETCH(QString, typed);
    QFETCH(int, steps);
    QFETCH(QString, shown);
    auto* depth = Child<QLineEdit>("edExtractDepth");
    auto* upDown = Child<TUpDown>("UpDown1");
    QVERIFY(upDown != nullptr);
    QCOMPARE(depth->text(), QStringLiteral("0"));
    // The spinner takes no focus, so that it stays out of the tab order and the arrow keys keep
    // going to the edit.
    QCOMPARE(upDown->focusPolicy(), Qt::NoFocus);
    depth->setText(typed);
    // Half the steps with the arrow keys in the edit, the rest with the spinner's arrows.
    const int keySteps = steps / 2;
    for (int i = 0; i < std::abs(keySteps); ++i) {
        QTest::keyClick(depth, keySteps > 0 ? Qt::Key_Up : Qt::Key_Down);
    }
    // The sign of the whole number of steps picks the arrow; the rest clicked below has the same
    // sign, even when no key was pressed.
    auto* arrow =
        upDown->findChild<QToolButton*>(steps > 0 ? QStringLiteral("UpDown1Up") : QStringLiteral("UpDown1Down"));
    for (int i = 0; i < std::abs(steps - keySteps); ++i) {
        QTest::mouseClick(arrow, Qt::LeftButton);
    }
    QCOMPARE(depth->text(), shown);
}

void TestFormNewSearch::fileDialogKeepsTheLastConfirmedFilter() {
    TFormNewSearch& dialog = *m_fixture->Form().NewSearchForm();
    TempDir data;
    data.Write("a.htm", "");
    auto* files = dialog.findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
    QCOMPARE(files->nameFilters(), (QStringList{QStringLiteral("HTML Files (*.htm* *.shtm* *.mht)"),
                                                QStringLiteral("Server side scripts (*.cgi *.asp* *.php*)"),
                                                QStringLiteral("All files (*)")}));
    QCOMPARE(files->fileMode(), QFileDialog::ExistingFiles);
    // Notes the filter selected at the moment each dialog opens, before the handler picks another
    // one.
    QStringList selectedAtOpen;
    const auto openWith = [&](const QString& filter, bool confirm) {
        // The filter and the choice to confirm are copied into the handler, while the list of
        // noted filters is shared by reference so that it grows over the three openings.
        WhenModalOpens<QFileDialog>([&, filter, confirm](QFileDialog* shown) {
            selectedAtOpen.append(shown->selectedNameFilter());
            shown->selectNameFilter(filter);
            shown->setDirectory(Q(data.Path()));
            shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("a.htm"));
            if (confirm) {
                static_cast<QDialog*>(shown)->accept();
            } else {
                shown->reject();
            }
        });
        dialog.Files1Click();
    };
    openWith(files->nameFilters()[0], true);
    openWith(files->nameFilters()[1], false);
    openWith(files->nameFilters()[2], true);
    // The first opening shows "All files". Confirming with filter 0 makes the second open with 0;
    // filter 1 is picked there but cancelled, so the third opens with 0 again. Only the two
    // confirmed openings add an entry, which makes two equal ones.
    QCOMPARE(selectedAtOpen, (QStringList{files->nameFilters()[2], files->nameFilters()[0], files->nameFilters()[0]}));
    QCOMPARE(dialog.Entries(), (std::vector<std::string>{data / "a.htm", data / "a.htm"}));
}

void TestFormNewSearch::layoutFollowsTheAnchors() {
    TFormNewSearch& dialog = *m_fixture->Form().NewSearchForm();
    QCOMPARE(dialog.minimumSize(), QSize(480, 324));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New search"));
    // Shown without a modal loop here, so that the test can go on and resize it.
    dialog.show();
    // Key presses move the focus properly only in the active window, so the walk with Tab has to
    // wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Centred on the desktop the first time it shows (give or take the frame, unknown before then).
    const QPoint offCentre = dialog.geometry().center() - dialog.screen()->virtualGeometry().center();
    QVERIFY2(std::abs(offCentre.x()) <= 3 && std::abs(offCentre.y()) <= 3,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));

    // Tab walks the controls in their designed order; the hidden text box and the spinner are passed over.
    Child<QWidget>("btnAdd")->setFocus();
    for (const char* next : {"btnDelete", "btnClear", "lbFiles", "cbSearchType", "edRegion", "edExtractDepth",
                             "chkTidyLinks", "btnOK", "btnCancel"}) {
        // Each Tab goes to the control that has the focus at that moment, so one wrong stop would
        // show at once by name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(next));
    }
    const auto geometry = [this](const char* name) { return Child<QWidget>(name)->geometry(); };
    // These places are taken before the resize, as the starting point for the differences checked
    // after it.
    const QRect files = geometry("gbFiles");
    const QRect ok = geometry("btnOK");
    const QRect types = geometry("cbSearchType");
    const QRect add = geometry("btnAdd");
    const QRect list = geometry("lbFiles");
    dialog.resize(dialog.width() + 100, dialog.height() + 60);
    // The new sizes may arrive only after events have been processed, so this first check waits;
    // the ones after it can then compare directly. The group box and its list grow in both
    // directions, OK moves with the bottom right corner, the type list only down and Add... only
    // to the right.
    QTRY_COMPARE(geometry("gbFiles").size(), files.size() + QSize(100, 60));
    QCOMPARE(geometry("btnOK").topLeft(), ok.topLeft() + QPoint(100, 60));
    QCOMPARE(geometry("cbSearchType").topLeft(), types.topLeft() + QPoint(0, 60));
    QCOMPARE(geometry("btnAdd").topLeft(), add.topLeft() + QPoint(100, 0));
    QCOMPARE(geometry("lbFiles").size(), list.size() + QSize(100, 60));
    dialog.resize(10, 10);
    // A request for 10 by 10 ends at the minimum size of 480 by 324.
    QTRY_COMPARE(dialog.size(), QSize(480, 324));
    dialog.hide();
}

// Each opening gives the focus to Add..., the first control in tab order, not to OK: Space and Enter
// press Add... and open its menu; Enter elsewhere presses OK.
void TestFormNewSearch::focusStartsAtTheFirstControlEachTime() {
    auto* menu = Child<QMenu>("pmFilesFolders");
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        bool menuOpened = false;
        RunNewSearch([&](TFormNewSearch& dialog) {
            // The round before ended with the focus on the list of entries, so the second opening
            // checks that the dialog sets the focus back to Add... rather than keeping the last
            // control.
            QWidget* focused = dialog.focusWidget();
            QVERIFY(focused != nullptr);
            QCOMPARE(focused->objectName(), QStringLiteral("btnAdd"));
            QTest::keyClick(focused, key);
            // The state is noted before the menu is hidden, since the menu has to go before Enter
            // can reach the list and close the dialog.
            menuOpened = menu->isVisible();
            menu->hide();
            PressEnterOutsideTheButtons(dialog);
        });
        QVERIFY(menuOpened);
    }
    // Both rounds end in OK, which starts a pass even without entries, so the test waits for it to
    // finish before the window is destroyed.
    QTRY_VERIFY(!m_fixture->Form().Running());
}

// Supplies main() with the application object that widgets need. The include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFormNewSearch)
#include "test_Unit2.moc"
