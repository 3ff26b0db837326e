// The commands on the result list driven through the real window: selection and the tool bar
// buttons, Delete, Copy with the real clipboard, Find with its dialog, Save result through the real
// save dialog into real files, and Print through the print dialog into a PDF read back as text.
#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/expansion.h"
#include "core/patterns.h"
#include "core/reports.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/TFindDialog.h"
#include "ui/TResultCommands.h"
#include "ui/TResultModel.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

// Most tests follow one path: a fresh FormFixture, rows put into its model by hand through
// FinishedRow or by a real pass through SearchFiveFiles, a command triggered through its button,
// key or action, and then a look at the model, the clipboard or the files left behind. A modal
// dialog or message box blocks the call that opens it, so WhenModalOpens and BoxCatcher must be
// set up before the command; what they saw is read after it returns. The current folder and the
// clipboard are shared by the tests, which is why known text is put on the clipboard where an old
// value could mislead.
constexpr int MailtoType = 5;
// The Save dialog's filters from 0: text, CSV, unique matches, hosts, then "All files".
constexpr int UniqueMatchesFilter = 2;
constexpr int HostsFilter = 3;
// Under this filter the name is written as typed and the content is the text report, even for a
// name such as report.csv.
constexpr int AllFilesFilter = 4;

// Reads in binary so that \r\n and bytes that are no UTF-8 compare unchanged. A file that cannot
// be opened reads as an empty string, the same as an empty file, so a caller expecting no content
// has to tell the two apart by other means.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Lists files and folders directly inside the folder, without going deeper; a subfolder therefore
// counts as one name. The iterator gives no fixed order, so the names are sorted to compare with a
// literal list.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A row as the pass leaves it after searching a file.
ResultRow FinishedRow(std::string path, std::string pattern, const std::vector<std::string>& matches) {
    ResultRow row = NewResultRow(std::move(path), std::move(pattern));
    // Makes the match list present even when it stays empty. That is what parts a searched row
    // without matches from a pending row, whose list is absent.
    row.matches.emplace();
    for (const std::string& match : matches) {
        row.matches->Append(match);
    }
    // The count follows the matches given: two texts give "2", none gives "0". A test that needs
    // another count overwrites it afterwards, as findNextSteps does with "17".
    row.countText = std::to_string(matches.size());
    // A fixed time, so that the expected reports and clipboard texts can be written out as
    // literals.
    row.elapsedText = "00:00:00:16";
    row.statusText = Messages().msgDone;
    return row;
}

// Counts a row when all its columns are selected, which is what selectedRows() reports. The
// selection model returns rows in the order of its ranges, so they are sorted; the result does not
// depend on the order of the clicks.
QList<int> SelectedRows(TFormMain& form) {
    QList<int> rows;
    for (const QModelIndex& index : form.ResultList()->selectionModel()->selectedRows()) {
        rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The focused row is the current index, which Qt keeps apart from the selection: a row can have
// the focus without being selected. The value -1 stands for no focus, as in the data tables.
int FocusedRow(TFormMain& form) {
    const QModelIndex current = form.ResultList()->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Sets the selection and the focused row (-1: none) without touching the other.
void SetSelection(TFormMain& form, const QList<int>& rows, int focused) {
    QItemSelectionModel* selection = form.ResultList()->selectionModel();
    selection->clearSelection();
    // Must be cleared as well, since with focused at -1 nothing below sets a current index and an
    // earlier one would stay.
    selection->clearCurrentIndex();
    if (focused >= 0) {
        // NoUpdate moves the focus and leaves the selection alone; the default way of setting the
        // current index of a view would select the row too.
        selection->setCurrentIndex(form.Model().index(focused, 0), QItemSelectionModel::NoUpdate);
    }
    for (int row : rows) {
        // The Rows flag widens the index in column 0 to the whole row. Without it one cell would
        // be selected and SelectedRows would not report the row.
        selection->select(form.Model().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Clicks a row of the shown list as the user does, with Ctrl to add or remove it.
void ClickRow(TFormMain& form, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the list
    // itself. The row has to be laid out and in view, which is why callers show the window first
    // and click in short lists.
    QTreeView* list = form.ResultList();
    const QRect cell = list->visualRect(form.Model().index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, cell.center());
}

// Shows the window and makes it the active one, so that its shortcuts reach it.
bool ShowActive(TFormMain& form) {
    form.show();
    form.activateWindow();
    // Gives false when the window does not become active in time; callers wrap the call in
    // QVERIFY, because key presses meant as shortcuts depend on the active window.
    return QTest::qWaitForWindowActive(&form);
}

// Records and closes every message box that opens while it lives, owner included: a box that
// should not open is seen instead of holding the test for ever.
class BoxCatcher {
public:
    // One box as it stood when found. The owner is its parent widget, kept so that a test can tell
    // a box raised over the main window from one raised over the find dialog.
    struct Seen {
        BoxSeen box;
        QWidget* owner = nullptr;
    };

    // The answer is the button pressed on each box found. It is fixed for the catcher's life, so a
    // test that needs Cancel, Yes or No passes it here.
    explicit BoxCatcher(QMessageBox::StandardButton answer = QMessageBox::Ok) {
        // The timer fires inside the box's own event loop while the command that opened it is
        // still blocked. Polling every 5 ms thus closes the box and lets the command return
        // without the test taking part.
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            // Other modal windows, such as the file dialog, fail the cast and are left to
            // WhenModalOpens, so both can be in use during one command.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            // Recorded before the click, because the click ends the box and its texts may no
            // longer be there to read.
            seen.push_back(
                {{box->icon(), box->windowTitle(), box->text(), box->standardButtons()}, box->parentWidget()});
            QAbstractButton* button = box->button(answer);
            // A box without the wanted button still has to be closed, or the test would hang. A
            // catcher set to Yes that meets a box with OK alone presses OK, and the record shows
            // the test what came up.
            if (button == nullptr) {
                button = box->buttons().first();
            }
            button->click();
        });
        m_timer.start();
    }

    // Boxes in the order they opened. The timer appends to it while a command runs, so tests check
    // the size right after the command and before they index into it.
    std::vector<Seen> seen;

private:
    // Ends with the catcher, which also ends the connection to the lambda holding this; boxes
    // opened later are no longer touched.
    QTimer m_timer;
};

// The text pdftotext reads from a PDF, pages parted by form feeds.
QString PdfText(const QString& pdf) {
    // The last argument "-" sends the text to standard output, from where it is read once the
    // process has ended; no text file is left in the folder whose content a test may check.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A tool that cannot start or that ends with an error gives a marker instead of an empty
    // string. Otherwise the test of the empty page, which expects no text, would pass without
    // having read the PDF.
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        return QStringLiteral("<pdftotext failed>");
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PdfTitle(const QString& pdf) {
    // Takes the document title from pdfinfo's "Title:" line: the first 6 characters are the label,
    // and trimming removes the padding after it. Without such a line the result is an empty
    // string, which differs from the "Print" the tests expect.
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    process.waitForFinished(-1);
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Title:"))) {
            return line.mid(6).trimmed();
        }
    }
    return {};
}

// The top-left corner, in points, of the first word pdftotext finds in a PDF.
QPointF FirstWordCorner(const QString& pdf) {
    // With -bbox pdftotext lists each word with the box it fills. The expression takes xMin and
    // yMin of the first one, measured from the top-left corner of the page, so small values mean
    // that the text starts close to that corner.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    process.waitForFinished(-1);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpressionMatch word =
        QRegularExpression(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"")).match(html);
    if (!word.hasMatch()) {
        return {-1, -1};
    }
    return {word.captured(1).toDouble(), word.captured(2).toDouble()};
}

QStringList NonEmptyLines(const QString& text) {
    QStringList lines;
    // Splitting at the form feed too keeps the last line of one page apart from the first line of
    // the next. The pair \r\n yields an empty piece between its two characters, which the test
    // below drops together with real blank lines.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n\f]")))) {
        // The printed font may join letters such as "fi" into one ligature glyph.
        if (!line.trimmed().isEmpty()) {
            // Compatibility composition turns a ligature glyph back into its letters, so a printed
            // "file0.txt" equals the name in the report again. Trimming removes the indent and
            // padding that the layout mode adds.
            lines.append(line.trimmed().normalized(QString::NormalizationForm_KC));
        }
    }
    return lines;
}

}  // namespace

// Qt Test runs initTestCase first and cleanupTestCase last, and calls a slot named with _data to
// fill the table for the test of the same name. A new test therefore needs its slot declared here,
// and a table-driven one needs both slots.
class TestResultCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void selectionDrivesCopyAndDeleteButtons();
    void selectAllAndInvertKeepTheFocus();
    void commandsOnAnEmptyList();
    void deleteRemovesSelectedRowsAfterConfirmation_data();
    void deleteRemovesSelectedRowsAfterConfirmation();
    void deleteRefusedWhileAPassIsUnderWay();
    void deleteKeepsOrderFocusAndViewForEverySelectionShape_data();
    void deleteKeepsOrderFocusAndViewForEverySelectionShape();
    void copyPutsSummaryOfSelectedRowsOnClipboard_data();
    void copyPutsSummaryOfSelectedRowsOnClipboard();
    void copyKeepsTheBytesOfNamesThatAreNotUtf8();
    void findNextSteps_data();
    void findNextSteps();
    void findDialogOpensBelowTheFindButton();
    void saveWritesTheReportOfTheChosenFilter_data();
    void saveWritesTheReportOfTheChosenFilter();
    void saveAsksAgainForAnAppendedNameThatExists_data();
    void saveAsksAgainForAnAppendedNameThatExists();
    void saveWithNoRows_data();
    void saveWithNoRows();
    void saveUniqueMatchesUnderTheThirdFilter_data();
    void saveUniqueMatchesUnderTheThirdFilter();
    void saveHostsUnderTheFourthFilter();
    void saveTitleCancelAndFailure();
    void printLaysOutTheTextReportPageAfterPage();
    void printOfEmptyListAndCancel();
    void printWrapsLinesWiderThanThePage();

private:
    // Five pending rows of real files, searched by a real pass.
    void SearchFiveFiles(FormFixture& fixture, std::vector<std::string>& paths);
    // Answers the save dialog: the filter by number and a name in folder.
    static void AnswerSaveDialog(int filterIndex, const QString& name, QString* title = nullptr);

    // The folder the process started in, kept so that cleanupTestCase can go back to it.
    QString m_startDirectory;
    // The current folder during the tests and the place of the files that real passes search. It
    // is held by pointer because it has to be deleted at a chosen moment, after the process has
    // left it.
    std::unique_ptr<TempDir> m_workDirectory;
};

void TestResultCommands::initTestCase() {
    // A current folder of its own, so that no language file lying around is found by accident.
    m_startDirectory = QDir::currentPath();
    m_workDirectory = std::make_unique<TempDir>();
    QVERIFY(QDir::setCurrent(Q(m_workDirectory->Path())));
    // Done once before the tests, which take their link patterns from PatternForSearchType.
    BuildLinkPatterns();
}

void TestResultCommands::cleanupTestCase() {
    // The process leaves the temporary folder before that folder is deleted, so it does not end up
    // in a current folder that no longer exists.
    QDir::setCurrent(m_startDirectory);
    m_workDirectory.reset();
}

// Each file holds two links, one to its own host and one to x.example, so a finished row has 2
// matches. On return paths[i] is the path of row i, which lets a test name the rows that are left
// after a deletion.
void TestResultCommands::SearchFiveFiles(FormFixture& fixture, std::vector<std::string>& paths) {
    TempDir& files = *m_workDirectory;
    std::vector<std::string> entries;
    for (int i = 1; i <= 5; ++i) {
        entries.push_back(files.Write("five/file" + std::to_string(i) + ".txt",
                                      "see http://host" + std::to_string(i) + ".example/ and http://x.example/"));
    }
    const std::string pattern = PatternForSearchType(DefaultSearchType, "");
    // The callback adds the row and records its path in the same step, so the model and the list
    // of paths cannot get out of order.
    ExpandEntries(entries, pattern, [&](const std::string& path, const std::string& rowPattern) {
        fixture->AddResultRow(path, rowPattern);
        paths.push_back(path);
    });
    fixture->SetRunning(true);
    // Both conditions are needed: after a stop Running() is already false while PassInProgress()
    // stays true until the row in hand is done. The macro keeps the event loop turning while it
    // waits.
    QTRY_VERIFY(!fixture->Running() && !fixture->PassInProgress());
}

// Only prepares the answer; the command that opens the dialog is triggered by the caller
// afterwards. The filter number and the name are captured by value because the callback runs after
// this function has returned, while the title is written through a pointer whose target has to
// live until then.
void TestResultCommands::AnswerSaveDialog(int filterIndex, const QString& name, QString* title) {
    WhenModalOpens<QFileDialog>([filterIndex, name, title](QFileDialog* dialog) {
        if (title != nullptr) {
            *title = dialog->windowTitle();
        }
        // The filter is picked by its position, so the constants at the top must keep to the order
        // of the dialog's list, which saveUniqueMatchesUnderTheThirdFilter checks.
        dialog->selectNameFilter(dialog->nameFilters().at(filterIndex));
        // A user typing a name has the focus in the name field, where the dialog drops the list's
        // selection (the file of the last use). Without that focus, which a busy machine may not
        // have given yet, the dialog would take the selected file instead of the name.
        if (auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"))) {
            list->clearSelection();
        }
        // The name is a full path, so the file lands in the test's own folder whatever folder the
        // dialog shows.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own version still runs with its checks, such as the
        // question about an existing file.
        static_cast<QDialog*>(dialog)->accept();
    });
}

// Follows the two buttons through the selection: a click selects row 1, Ctrl adds row 2, Ctrl on
// row 1 leaves {2}, and Ctrl on row 2 leaves nothing. The buttons must be on as long as one row is
// selected and go off with the last.
void TestResultCommands::selectionDrivesCopyAndDeleteButtons() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    for (const char* path : {"/d/a", "/d/b", "/d/c"}) {
        form.AddResultRow(path, "x");
    }
    QVERIFY(ShowActive(form));
    auto* btnCopy = fixture.Child<QToolButton>("btnCopy");
    auto* btnDelete = fixture.Child<QToolButton>("btnDelete");
    const auto buttons = [&] { return std::make_pair(btnCopy->isEnabled(), btnDelete->isEnabled()); };

    QCOMPARE(buttons(), std::make_pair(false, false));
    ClickRow(form, 1);
    QCOMPARE(buttons(), std::make_pair(true, true));
    ClickRow(form, 2, Qt::ControlModifier);
    ClickRow(form, 1, Qt::ControlModifier);
    QCOMPARE(SelectedRows(form), QList<int>{2});
    QCOMPARE(buttons(), std::make_pair(true, true));
    ClickRow(form, 2, Qt::ControlModifier);
    QCOMPARE(SelectedRows(form), QList<int>{});
    QCOMPARE(buttons(), std::make_pair(false, false));

    // The pass clears the selection when it starts.
    ClickRow(form, 0);
    QCOMPARE(buttons(), std::make_pair(true, true));
    // The paths used so far were made up, so the rows are pointed at real files before a pass goes
    // over them.
    form.Model().Row(0).path = m_workDirectory->Write("sel/a.txt", "none");
    form.Model().Row(1).path = m_workDirectory->Write("sel/b.txt", "none");
    form.Model().Row(2).path = m_workDirectory->Write("sel/c.txt", "none");
    form.SetRunning(true);
    QTRY_VERIFY(!form.Running() && !form.PassInProgress());
    // Row 0 was selected when the pass began and nothing selects it again, so both buttons are off
    // after the end of the pass as well.
    QCOMPARE(buttons(), std::make_pair(false, false));
}

// The window is not shown here: the actions are triggered directly and the selection is set
// through the selection model, so no click moves the focus by the way.
void TestResultCommands::selectAllAndInvertKeepTheFocus() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    auto* SelectAll1 = fixture.Child<QAction>("SelectAll1");
    auto* Invertselection1 = fixture.Child<QAction>("Invertselection1");
    auto* btnCopy = fixture.Child<QToolButton>("btnCopy");

    for (const char* path : {"/d/a", "/d/b", "/d/c", "/d/d"}) {
        form.AddResultRow(path, "x");
    }
    // Rows 1 and 3 are selected with the focus on 3. Inverting gives 0 and 2, and the focus stays
    // on 3 although that row is no longer selected.
    SetSelection(form, {1, 3}, 3);
    Invertselection1->trigger();
    QCOMPARE(SelectedRows(form), (QList<int>{0, 2}));
    QCOMPARE(FocusedRow(form), 3);
    SelectAll1->trigger();
    QCOMPARE(SelectedRows(form), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(FocusedRow(form), 3);
    QVERIFY(btnCopy->isEnabled());
    // Inverting a full selection leaves none, and the buttons must notice this just as they do
    // when rows are deselected by clicks.
    Invertselection1->trigger();
    QCOMPARE(SelectedRows(form), QList<int>{});
    QCOMPARE(FocusedRow(form), 3);
    QVERIFY(!btnCopy->isEnabled());
    QVERIFY(!fixture.Child<QToolButton>("btnDelete")->isEnabled());
}

void TestResultCommands::commandsOnAnEmptyList() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    // Created before the first command, so that a box from Select all, Invert or Copy would be
    // counted too; the count of 1 after Delete shows that they raised none.
    BoxCatcher boxes;

    fixture.Child<QAction>("SelectAll1")->trigger();
    fixture.Child<QAction>("Invertselection1")->trigger();
    QCOMPARE(SelectedRows(form), QList<int>{});
    QVERIFY(!fixture.Child<QToolButton>("btnCopy")->isEnabled());

    // Old text makes the next check meaningful: an empty clipboard afterwards means that Copy
    // replaced the content with an empty summary, not that it did nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("old content"));
    fixture.Child<QAction>("Copy1")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());

    // Delete asks its question even with no rows in the list. The catcher answers OK, and the list
    // simply stays empty.
    fixture.Child<QAction>("Delete1")->trigger();
    QCOMPARE(boxes.seen.size(), size_t(1));
    QCOMPARE(boxes.seen[0].box.title, QStringLiteral("Confirm delete"));

    // The find dialog does not block the action that opens it, so the test can fill in the text
    // and press its button as the next steps.
    fixture.Child<QAction>("Find1")->trigger();
    auto* dialog = fixture.Child<TFindDialog>("FindDialog1");
    dialog->SetFindText(QStringLiteral("a"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnFindNext")), Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), size_t(2));
    QCOMPARE(boxes.seen[1].box.title, QStringLiteral("Not found"));
    QCOMPARE(form.Model().Size(), 0);
}

void TestResultCommands::deleteRemovesSelectedRowsAfterConfirmation_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QList<int>>("remaining");  // numbers of the files left, in order

    // The selection counts rows from 0 and the rest counts files from 1: rows 1 and 3 are file2
    // and file4, so files 1, 3 and 5 are left.
    QTest::newRow("rows 2 and 4 of five") << QList<int>{1, 3} << int(QMessageBox::Ok) << QList<int>{1, 3, 5};
    QTest::newRow("first and last") << QList<int>{0, 4} << int(QMessageBox::Ok) << QList<int>{2, 3, 4};
    QTest::newRow("adjacent rows") << QList<int>{1, 2, 3} << int(QMessageBox::Ok) << QList<int>{1, 5};
    QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4} << int(QMessageBox::Ok) << QList<int>{};
    QTest::newRow("cancel") << QList<int>{1, 3} << int(QMessageBox::Cancel) << QList<int>{1, 2, 3, 4, 5};
    // The question comes up although there is nothing to remove, and OK then leaves the five rows
    // as they were.
    QTest::newRow("nothing selected still asks") << QList<int>{} << int(QMessageBox::Ok) << QList<int>{1, 2, 3, 4, 5};
}

void TestResultCommands::deleteRemovesSelectedRowsAfterConfirmation() {
    QFETCH(QList<int>, selected);
    QFETCH(int, answer);
    QFETCH(QList<int>, remaining);

    FormFixture fixture;
    TFormMain& form = fixture.Form();
    std::vector<std::string> paths;
    SearchFiveFiles(fixture, paths);
    QCOMPARE(form.Model().Size(), 5);
    QVERIFY(ShowActive(form));
    // Ctrl on each click adds the row to the selection; a plain click would drop the rows chosen
    // before it.
    for (int row : selected) {
        ClickRow(form, row, Qt::ControlModifier);
    }
    QCOMPARE(SelectedRows(form), selected);

    BoxCatcher boxes(static_cast<QMessageBox::StandardButton>(answer));
    // The key goes to the form, which takes it as a shortcut because its window is active. The
    // call returns after the catcher has closed the box, so the outcome can be checked at once.
    QTest::keyClick(&form, Qt::Key_Delete);
    QCOMPARE(boxes.seen.size(), size_t(1));
    QCOMPARE(boxes.seen[0].box.icon, QMessageBox::Information);
    QCOMPARE(boxes.seen[0].box.title, QStringLiteral("Confirm delete"));
    QCOMPARE(boxes.seen[0].box.text, QStringLiteral("Are you sure you want to delete the selected results?"));
    QCOMPARE(boxes.seen[0].box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(boxes.seen[0].owner, &form);

    QCOMPARE(form.Model().Size(), remaining.size());
    for (int i = 0; i < remaining.size(); ++i) {
        const ResultRow& row = form.Model().Row(i);
        // The file numbers start at 1 and paths starts at 0, hence the minus one: file 3 is
        // paths[2].
        QCOMPARE(row.path, paths[static_cast<size_t>(remaining[i] - 1)]);
        // The rows left keep their matches.
        QVERIFY(row.matches.has_value());
        QCOMPARE(row.matches->Size(), size_t(2));
    }
    // Rows go away only on OK with something selected, and then the selection is empty. After
    // Cancel rows 1 and 3 stay selected and the Delete button stays on; with nothing selected it
    // is off before and after.
    const bool removedAny = answer == QMessageBox::Ok && !selected.isEmpty();
    QCOMPARE(SelectedRows(form), removedAny ? QList<int>{} : selected);
    QCOMPARE(fixture.Child<QToolButton>("btnDelete")->isEnabled(), !removedAny && !selected.isEmpty());
}

void TestResultCommands::deleteRefusedWhileAPassIsUnderWay() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const std::string pattern = PatternForSearchType(DefaultSearchType, "");
    for (int i = 0; i < 3; ++i) {
        form.AddResultRow(m_workDirectory->Write("pass/f" + std::to_string(i), "http://a.example/"), pattern);
    }
    QVERIFY(ShowActive(form));
    auto* Delete1 = fixture.Child<QAction>("Delete1");
    auto* btnStartStop = fixture.Child<QToolButton>("btnStartStop");
    form.ResultList()->selectionModel()->select(form.Model().index(0, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // Delete pressed while the pass is at its first row, then Stop and Delete again while that
    // pass still finishes the row in hand: neither asks nor removes anything.
    BoxCatcher boxes;
    // Running() and PassInProgress() after each of the two attempts to delete. They are stored and
    // compared later, because the attempts happen inside the pass and not in the body of the test.
    std::vector<std::pair<bool, bool>> states;
    // The handler has to disconnect itself, but its connection exists only after connect() has
    // returned. Sharing the object by pointer lets the lambda hold it first and find the value
    // filled in when the signal comes.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&form.Model(), &QAbstractItemModel::dataChanged, [&, connection] {
        // Only the first change of the model starts the attempts; later rows of the pass must not
        // repeat them.
        QObject::disconnect(*connection);
        // Deferred to the event loop, so that Delete is not triggered from within the model's own
        // signal. The pass lets events through while it works, which is how the timer gets its
        // turn before the pass has ended.
        QTimer::singleShot(0, [&] {
            // Starting the pass clears the selection, so the row is selected anew. Otherwise
            // Delete would have nothing to remove, and the unchanged row count would say little.
            form.ResultList()->selectionModel()->select(form.Model().index(0, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
            Delete1->trigger();
            states.emplace_back(form.Running(), form.PassInProgress());
            // Clicked during a pass, this button stops it. The second attempt then falls into the
            // time when Running() is false but the last row is still being worked on.
            QTest::mouseClick(btnStartStop, Qt::LeftButton);
            Delete1->trigger();
            states.emplace_back(form.Running(), form.PassInProgress());
        });
    });
    form.SetRunning(true);
    // Waits for the two recorded states as well as for the end of the pass, since the comparisons
    // below index into them.
    QTRY_VERIFY(!form.PassInProgress() && states.size() == 2);
    QCOMPARE(states[0], std::make_pair(true, true));
    // The state that makes this test necessary: stopped, yet not finished. A Delete that looked at
    // Running() alone would remove rows under the pass.
    QCOMPARE(states[1], std::make_pair(false, true));
    QCOMPARE(boxes.seen.size(), size_t(0));
    QCOMPARE(form.Model().Size(), 3);

    // Once the pass has returned, Delete asks and removes.
    form.ResultList()->selectionModel()->select(form.Model().index(0, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The same action on the same row now gets its question and its OK, which shows that the pass
    // was what held it back before.
    Delete1->trigger();
    QCOMPARE(boxes.seen.size(), size_t(1));
    QCOMPARE(form.Model().Size(), 2);
}

void TestResultCommands::deleteKeepsOrderFocusAndViewForEverySelectionShape_data() {
    QTest::addColumn<QList<int>>("selected");  // of 200 rows, more than the list shows at once
    QTest::addColumn<int>("focused");
    QTest::addColumn<int>("focusedAfter");    // -1: none
    QTest::addColumn<bool>("stillScrolled");  // the list, scrolled to its end, is not back at its top

    QList<int> odd;
    QList<int> even;
    for (int row = 0; row < 200; ++row) {
        (row % 2 == 1 ? odd : even).append(row);
    }
    // Joined from two lists, the rows are out of order until they are sorted.
    QList<int> all = odd + even;
    std::sort(all.begin(), all.end());
    QList<int> middle;
    for (int row = 20; row < 40; ++row) {
        middle.append(row);
    }
    // Of the deleted odd rows 50 lie above row 100, so the focused row moves up to 100 - 50 = 50.
    QTest::newRow("every other row, focus on a row left") << odd << 100 << 50 << true;
    // Row 101 itself is deleted. The focus goes to the nearest row left above it, row 100, whose
    // new place is 50; the row below, 102, would have given 51.
    QTest::newRow("every other row, focus on a deleted row") << odd << 101 << 50 << true;
    QTest::newRow("every other row, nothing focused") << odd << -1 << -1 << true;
    // The 100 even rows all lie above row 199, so it becomes row 99.
    QTest::newRow("every other row from the first, focus on the last") << even << 199 << 99 << true;
    QTest::newRow("first and last only") << QList<int>{0, 199} << 100 << 99 << true;
    // No row is left above the deleted first one, so the focus takes the new first row, the former
    // row 1. Bringing it into view puts the list back at its top.
    QTest::newRow("first and last only, focus on the first") << QList<int>{0, 199} << 0 << 0 << false;
    // Nothing is left to take the focus, and an empty list has nothing to scroll.
    QTest::newRow("all") << all << 5 << -1 << false;
    // The run covers rows 20 to 39. From row 25 the focus goes up past the run to row 19, which
    // keeps its number because nothing above it was deleted.
    QTest::newRow("one run in the middle, focus in it") << middle << 25 << 19 << true;
    // All 20 deleted rows lie above row 150, so it moves to 130.
    QTest::newRow("one run in the middle, focus below it") << middle << 150 << 130 << true;
    QTest::newRow("none") << QList<int>{} << 7 << 7 << true;
}

void TestResultCommands::deleteKeepsOrderFocusAndViewForEverySelectionShape() {
    QFETCH(QList<int>, selected);
    QFETCH(int, focused);
    QFETCH(int, focusedAfter);
    QFETCH(bool, stillScrolled);

    std::vector<std::string> released;  // declared before the window, whose end deletes its rows
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    std::vector<ResultRow> rows;
    for (int i = 0; i < 200; ++i) {
        rows.push_back(FinishedRow("/d/row" + std::to_string(i), "http://", {"http://a.example/"}));
    }
    form.Model().AppendRows(std::move(rows));
    // The handler put in here first calls the form's own one and then notes the path. A row that
    // still has its matches after that call gets an extra text, which would make the comparison
    // with the plain paths fail.
    form.Model().SetDeletionHandler([&](ResultRow& row) {
        form.lvResultsDeletion(row);
        released.push_back(row.path + (row.matches ? " kept its matches" : ""));
    });
    QVERIFY(ShowActive(form));
    QTreeView* list = form.ResultList();
    SetSelection(form, selected, focused);
    // Scrolled after the focus has been set, since a view may scroll to its new current row. The
    // check that follows makes sure there is something to scroll at all.
    list->scrollToBottom();
    QVERIFY(list->verticalScrollBar()->value() > 0);
    std::vector<int> columnWidths;
    // The widths are noted because a deletion that reset the whole model or view could lose them,
    // although the rows themselves came out right.
    for (int column = 0; column < TResultModel::ColumnCount; ++column) {
        columnWidths.push_back(list->header()->sectionSize(column));
    }
    // Whatever holds on to a row (the view, a delegate) must find it where it went, or learn it is gone.
    std::vector<QPersistentModelIndex> held;
    for (int i = 0; i < 200; ++i) {
        // Taken in the status column instead of the first, so the later check covers the column of
        // the index as well as its row.
        held.emplace_back(form.Model().index(i, TResultModel::ColumnStatus));
    }

    BoxCatcher boxes;
    fixture.Child<QAction>("Delete1")->trigger();
    QCOMPARE(boxes.seen.size(), size_t(1));

    std::vector<std::string> expectedLeft;
    std::vector<std::string> expectedReleased;
    for (int i = 0; i < 200; ++i) {
        (selected.contains(i) ? expectedReleased : expectedLeft).push_back("/d/row" + std::to_string(i));
    }
    std::vector<std::string> left;
    for (const ResultRow& row : form.Model().Rows()) {
        left.push_back(row.path);
    }
    QCOMPARE(left, expectedLeft);
    // Only the set of released rows matters, not the order of their release. Both lists are sorted
    // as text, so row10 comes before row2 in both.
    std::sort(released.begin(), released.end());
    std::sort(expectedReleased.begin(), expectedReleased.end());
    QCOMPARE(released, expectedReleased);  // each deleted row once, its matches released
    for (int i = 0; i < 200; ++i) {
        const QPersistentModelIndex& index = held[static_cast<size_t>(i)];
        // An index must turn invalid exactly when its row was deleted.
        QCOMPARE(index.isValid(), !selected.contains(i));
        if (index.isValid()) {
            // With the odd rows deleted, the index that was made for row 100 now has row 50, and
            // left[50] is still "/d/row100".
            QCOMPARE(left[static_cast<size_t>(index.row())], "/d/row" + std::to_string(i));
            QCOMPARE(index.column(), int(TResultModel::ColumnStatus));
        }
    }
    QCOMPARE(SelectedRows(form), QList<int>{});
    QCOMPARE(FocusedRow(form), focusedAfter);

    // The view walks the rows as the model has them, and the columns keep their widths.
    int viewRows = 0;
    // Starts from the model's first row and lets the view name each next one, ending at an invalid
    // index. A view that had kept old rows, or lost some, would show another text or another count
    // than the model; for an empty model the loop does not run.
    for (QModelIndex index = form.Model().index(0, 0); index.isValid(); index = list->indexBelow(index)) {
        QCOMPARE(index.data().toString(), Q(left[static_cast<size_t>(viewRows)]));
        ++viewRows;
    }
    QCOMPARE(viewRows, static_cast<int>(left.size()));
    for (int column = 0; column < TResultModel::ColumnCount; ++column) {
        QCOMPARE(list->header()->sectionSize(column), columnWidths[static_cast<size_t>(column)]);
    }
    QCoreApplication::processEvents();  // the view lays out the new rows from its event loop
    QCOMPARE(list->verticalScrollBar()->value() > 0, stillScrolled);
    // Only a focus that had to move is required to be in view. When the focused row survives, the
    // list stays where the user had scrolled it, even if that row lies outside.
    if (selected.contains(focused) && focusedAfter >= 0) {
        QVERIFY(list->viewport()->rect().intersects(list->visualRect(form.Model().index(focusedAfter, 0))));
    }
}

void TestResultCommands::copyPutsSummaryOfSelectedRowsOnClipboard_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QByteArray>("expected");

    // Copy with nothing selected gives an empty text and not the old content.
    QTest::newRow("none") << QList<int>{} << QByteArray();
    // Rows 0 and 2 are copied without row 1 between them. The pending row shows a count of 0 and a
    // time without the last group, unlike the finished one.
    QTest::newRow("pending and finished")
        << QList<int>{0, 2}
        << QByteArray(
               "File name: /in/a.txt\r\nMatches found: 0\r\nTime elapsed: 00:00:00\r\nStatus: Waiting...\r\n-\r\n"
               "File name: /in/c.txt\r\nMatches found: 2\r\nTime elapsed: 00:00:00:16\r\nStatus: Done.\r\n-\r\n");
    QTest::newRow("one") << QList<int>{1}
                         << QByteArray(
                                "File name: /in/b \xc3\xa9.txt\r\nMatches found: 0\r\nTime elapsed: 00:00:00:16\r\n"
                                "Status: Done.\r\n-\r\n");
}

void TestResultCommands::copyPutsSummaryOfSelectedRowsOnClipboard() {
    QFETCH(QList<int>, selected);
    QFETCH(QByteArray, expected);

    FormFixture fixture;
    TFormMain& form = fixture.Form();
    form.AddResultRow("/in/a.txt", "x");
    form.Model().AppendRow(FinishedRow("/in/b \xc3\xa9.txt", "x", {}));
    form.Model().AppendRow(FinishedRow("/in/c.txt", "x", {"abc", "ABC"}));
    // Selected without a focused row, so the summary can only come from the selection.
    SetSelection(form, selected, -1);

    // The menu entry works also while the Copy button is disabled.
    QGuiApplication::clipboard()->setText(QStringLiteral("old content"));
    fixture.Child<QAction>("Copy1")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), expected);

    // With nothing selected the button is off and a click would do nothing, so just the action is
    // tried. In the other cases the old text is put back first, so that the second check sees the
    // button's own work.
    if (!selected.isEmpty()) {
        QGuiApplication::clipboard()->setText(QStringLiteral("old content"));
        QTest::mouseClick(fixture.Child<QToolButton>("btnCopy"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), expected);
    }
}

// The plain text on the clipboard is the summary's bytes, whatever they are; the UTF-8 text is the
// same bytes where they are UTF-8, and otherwise the text as the list shows it.
void TestResultCommands::copyKeepsTheBytesOfNamesThatAreNotUtf8() {
    // In the first path each byte \xe9 stands alone and is not valid UTF-8, so the UTF-8 form
    // holds the replacement character, bytes ef bf bd, in its place. The second path is valid
    // already and is the same in both forms.
    const struct {
        const char* path;
        const char* utf8Path;
    } cases[] = {
        {"/in/\xe9t\xe9.txt", "/in/\xef\xbf\xbdt\xef\xbf\xbd.txt"},
        {"/in/\xc3\xa9t\xc3\xa9.txt", "/in/\xc3\xa9t\xc3\xa9.txt"},
    };
    for (const auto& c : cases) {
        FormFixture fixture;
        TFormMain& form = fixture.Form();
        form.Model().AppendRow(FinishedRow(c.path, "x", {"a"}));
        SetSelection(form, {0}, -1);
        fixture.Child<QAction>("Copy1")->trigger();
        const QByteArray tail("\r\nMatches found: 1\r\nTime elapsed: 00:00:00:16\r\nStatus: Done.\r\n-\r\n");
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr);
        // The raw bytes are offered under the plain type, which lets another program receive the
        // exact file name even where it cannot be shown as text.
        QCOMPARE(data->data(QStringLiteral("text/plain")), QByteArray("File name: ") + c.path + tail);
        QCOMPARE(data->data(QStringLiteral("text/plain;charset=utf-8")), QByteArray("File name: ") + c.utf8Path + tail);
        QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), QByteArray("File name: ") + c.utf8Path + tail);
    }
}

void TestResultCommands::findNextSteps_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("focused");
    QTest::addColumn<QList<int>>("hits");  // per press, the row found; -1 for the not-found box

    // The rows: 0 /d/alpha.txt, 1 /d/beta.txt, 2 /d/ALPHA2.txt (done, matches "secretmatch"),
    // 3 /d/gamma.txt (pattern of a mailto: search), 4 /d/Alphabet.txt, 5 /d/Übung-alpha.txt.
    QTest::newRow("steps down, then from the first row after the last hit")
        << "alpha" << QList<int>{} << -1 << QList<int>{0, 2, 4, 5, 0, 2};
    // From row 1 the search runs down to the end and stops there without trying rows 0 and 1
    // again. Because a miss leaves the focus on row 1, the third press gives the same box.
    QTest::newRow("no further hit below: box, and again") << "beta" << QList<int>{} << -1 << QList<int>{1, -1, -1};
    QTest::newRow("no row selected starts at the first although another is focused")
        << "alpha" << QList<int>{} << 3 << QList<int>{0};
    // The selected row 0 matters only in that something is selected; the search starts at row 3,
    // below the focus, and so passes over row 2, which also matches.
    QTest::newRow("starts after the focused row") << "alpha" << QList<int>{0} << 2 << QList<int>{4, 5};
    QTest::newRow("focus on the last row starts at the first") << "gamma" << QList<int>{5} << 5 << QList<int>{3};
    // Without a focus the first selected row, 1, is the starting point, so the hit is row 2; that
    // row then has the focus and the next hit is row 4.
    QTest::newRow("selected without focus: after the first selected row")
        << "alpha" << QList<int>{1, 3} << -1 << QList<int>{2, 4};
    QTest::newRow("only in the pattern") << "MAILTO:" << QList<int>{} << -1 << QList<int>{3, -1};
    QTest::newRow("only in the status") << "done." << QList<int>{} << -1 << QList<int>{2, -1};
    // The time of the finished row, 00:00:00:16, contains this text, while the pending rows show
    // 00:00:00.
    QTest::newRow("only in the time") << "00:00:16" << QList<int>{} << -1 << QList<int>{2, -1};
    QTest::newRow("only in the count") << "7" << QList<int>{} << -1 << QList<int>{2, -1};
    // The matches of a row are not among the texts that Find looks through.
    QTest::newRow("only among the matches") << "secretmatch" << QList<int>{} << -1 << QList<int>{-1};
    QTest::newRow("ASCII letters fold") << "ALPHABET" << QList<int>{} << -1 << QList<int>{4};
    // In UTF-8 the small letter is c3 bc and the capital in the file name is c3 9c. Case is folded
    // for ASCII letters alone, so these bytes differ and nothing is found.
    QTest::newRow("other letters only as the same bytes")
        << QStringLiteral("\u00fcbung") << QList<int>{} << -1 << QList<int>{-1};
    // Here the first letter has the bytes of the file name, and BUNG equals bung once the ASCII
    // letters are folded.
    QTest::newRow("same bytes with folded ASCII")
        << QStringLiteral("\u00dcBUNG") << QList<int>{} << -1 << QList<int>{5};
    QTest::newRow("empty text finds nothing") << "" << QList<int>{} << -1 << QList<int>{-1, -1};
    // The row selected and focused beforehand must still be so after the miss.
    QTest::newRow("absent") << "zebra" << QList<int>{2} << 2 << QList<int>{-1};
}

void TestResultCommands::findNextSteps() {
    QFETCH(QString, text);
    QFETCH(QList<int>, selected);
    QFETCH(int, focused);
    QFETCH(QList<int>, hits);

    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const std::string http = PatternForSearchType(DefaultSearchType, "");
    form.AddResultRow("/d/alpha.txt", http);
    form.AddResultRow("/d/beta.txt", http);
    ResultRow done = FinishedRow("/d/ALPHA2.txt", http, {"secretmatch"});
    // Set by hand, as one match would give "1"; the search for "7" is meant to hit this column.
    done.countText = "17";
    form.Model().AppendRow(done);
    form.AddResultRow("/d/gamma.txt", PatternForSearchType(MailtoType, ""));
    form.AddResultRow("/d/Alphabet.txt", http);
    // The literal is split because a hexadecimal escape takes in all hex digits that follow:
    // written in one piece, the b of "bung" would become part of \x9c.
    form.AddResultRow(
        "/d/\xc3\x9c"
        "bung-alpha.txt",
        http);
    // The case that looks for MAILTO: rests on both facts: row 3 has the text in its pattern and
    // the other rows do not.
    QVERIFY(PatternForSearchType(MailtoType, "").find("mailto:") != std::string::npos);
    QVERIFY(http.find("mailto:") == std::string::npos);
    QVERIFY(ShowActive(form));
    SetSelection(form, selected, focused);

    QTest::mouseClick(fixture.Child<QToolButton>("btnFind"), Qt::LeftButton);
    auto* dialog = fixture.Child<TFindDialog>("FindDialog1");
    QVERIFY(dialog->isVisible());
    dialog->findChild<QLineEdit*>(QStringLiteral("edFindText"))->setText(text);
    auto* btnFindNext = dialog->findChild<QPushButton*>(QStringLiteral("btnFindNext"));

    BoxCatcher boxes;
    // What a miss must leave untouched. Both values are renewed after each press, so a box after a
    // hit is compared with the state that the hit left.
    QList<int> lastSelection = SelectedRows(form);
    int lastFocus = FocusedRow(form);
    for (int press = 0; press < hits.size(); ++press) {
        const size_t boxesBefore = boxes.seen.size();
        QTest::mouseClick(btnFindNext, Qt::LeftButton);
        const int hit = hits[press];
        if (hit < 0) {
            QCOMPARE(boxes.seen.size(), boxesBefore + 1);
            const BoxCatcher::Seen& box = boxes.seen.back();
            QCOMPARE(box.box.text, QStringLiteral("No items were found."));
            QCOMPARE(box.box.title, QStringLiteral("Not found"));
            QCOMPARE(box.box.icon, QMessageBox::Information);
            QCOMPARE(box.box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            // The box belongs to the find dialog and not to the main window, since that is where
            // the user pressed the button.
            QCOMPARE(box.owner, dialog);
            QCOMPARE(SelectedRows(form), lastSelection);
            QCOMPARE(FocusedRow(form), lastFocus);
        } else {
            // A box where a hit was expected fails the test with the text of that box, which says
            // more than the bare count.
            QVERIFY2(boxes.seen.size() == boxesBefore,
                     qPrintable(boxes.seen.empty() ? QString() : boxes.seen.back().box.text));
            QCOMPARE(SelectedRows(form), QList<int>{hit});
            QCOMPARE(FocusedRow(form), hit);
        }
        // The state carries over from press to press: the next search starts from the row focused
        // now.
        lastSelection = SelectedRows(form);
        lastFocus = FocusedRow(form);
    }
    // The dialog stays open after each search.
    QVERIFY(dialog->isVisible());
}

void TestResultCommands::findDialogOpensBelowTheFindButton() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    // Enough rows to put the last one far below the visible part, for the scrolling check at the
    // end.
    for (int i = 0; i < 200; ++i) {
        form.AddResultRow("/d/row" + std::to_string(i), "x");
    }
    QVERIFY(ShowActive(form));
    // The test moves the window in what follows, so it must not be maximized.
    form.showNormal();
    QTRY_VERIFY(!form.isMaximized());
    auto* btnFind = fixture.Child<QToolButton>("btnFind");
    auto* dialog = fixture.Child<TFindDialog>("FindDialog1");
    // A function and not a fixed point, because the button's place on the screen changes with each
    // move of the window.
    const auto below = [btnFind] { return btnFind->mapToGlobal(QPoint(0, btnFind->height())); };

    // Opened three ways, it lands below the button each time and keeps its text.
    const std::vector<std::function<void()>> openers{
        [&] { QTest::mouseClick(btnFind, Qt::LeftButton); },
        [&] { fixture.Child<QAction>("Find1")->trigger(); },
        [&] {
            // The dialog was the active window in the round before, and the shortcut reaches the
            // form only once the form is active again.
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
        },
    };
    for (size_t i = 0; i < openers.size(); ++i) {
        // Moved before each opening, so that a dialog which merely came back at its last place
        // would be caught.
        form.move(form.pos() + QPoint(7, 5));
        openers[i]();
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->pos(), below());
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("edFindText"));
        // Typed in the first round only; the two later rounds must find the text still there after
        // the dialog was closed.
        if (i == 0) {
            edit->setText(QStringLiteral("row199"));
        }
        QCOMPARE(edit->text(), QStringLiteral("row199"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }

    // An open dialog follows the button when Find is chosen again after the window has moved.
    fixture.Child<QAction>("Find1")->trigger();
    form.move(form.pos() + QPoint(11, 13));
    // Moving a window may take effect a little later, hence the wait. It also shows that an open
    // dialog does not move along by itself, so the equality after the second Find is that
    // command's doing.
    QTRY_VERIFY(dialog->pos() != below());
    fixture.Child<QAction>("Find1")->trigger();
    QCOMPARE(dialog->pos(), below());

    // The found row is scrolled into view.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnFindNext")), Qt::LeftButton);
    // Nothing was selected, so the search began at the first row and went down to the one path
    // that contains row199.
    QCOMPARE(FocusedRow(form), 199);
    const QRect shown = form.ResultList()->visualRect(form.Model().index(199, 0));
    QVERIFY(form.ResultList()->viewport()->rect().contains(shown));
}

void TestResultCommands::saveWritesTheReportOfTheChosenFilter_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("csv");

    // The rule behind this table: the filter's extension is appended unless the name ends in it
    // already, in either letter case. So report.TXT stays as it is, and report.csv under the text
    // filter becomes report.csv.txt.
    QTest::newRow("text: report") << 0 << "report"
                                  << "report.txt" << false;
    QTest::newRow("text: report.TXT") << 0 << "report.TXT"
                                      << "report.TXT" << false;
    QTest::newRow("text: report.csv") << 0 << "report.csv"
                                      << "report.csv.txt" << false;
    // The dot in the folder name does not count as an extension; only the last part of the path is
    // looked at.
    QTest::newRow("text: dot in a folder name") << 0 << "dir.v2/report"
                                                << "dir.v2/report.txt" << false;
    QTest::newRow("csv: report") << 1 << "report"
                                 << "report.csv" << true;
    QTest::newRow("csv: report.Csv") << 1 << "report.Csv"
                                     << "report.Csv" << true;
    QTest::newRow("csv: report.txt") << 1 << "report.txt"
                                     << "report.txt.csv" << true;
    QTest::newRow("all files: report") << AllFilesFilter << "report"
                                       << "report" << false;
    QTest::newRow("all files: report.csv") << AllFilesFilter << "report.csv"
                                           << "report.csv" << false;
}

void TestResultCommands::saveWritesTheReportOfTheChosenFilter() {
    QFETCH(int, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, csv);

    FormFixture fixture;
    TFormMain& form = fixture.Form();
    form.AddResultRow("/in/a.txt", "x");
    form.Model().AppendRow(FinishedRow("/in/b.txt", "x", {"abc", "ABC"}));
    TempDir out;
    out.MakeDir("dir.v2");
    const QString folder = Q(out.Path()) + QLatin1Char('/');

    AnswerSaveDialog(filter, folder + typed);
    QTest::mouseClick(fixture.Child<QToolButton>("btnSaveResults"), Qt::LeftButton);

    // In the CSV the matches of a row share one quoted field, parted by a bare line feed, while
    // rows end in \r\n. The pending row is written too, with a count of 0 and an empty field.
    const std::string expected =
        csv ? "File name;Matches found;Matches\r\n\"/in/a.txt\";\"0\";\"\"\r\n\"/in/b.txt\";\"2\";\"abc\nABC\"\r\n"
            : "File name: /in/a.txt\r\nMatches found: 0\r\nTime elapsed: 00:00:00\r\nStatus: Waiting...\r\n"
              "Matches:\r\n\r\n-\r\n"
              "File name: /in/b.txt\r\nMatches found: 2\r\nTime elapsed: 00:00:00:16\r\nStatus: Done.\r\n"
              "Matches:\r\n\r\nabc\r\nABC\r\n-\r\n";
    QCOMPARE(ReadBytes(out / written.toStdString()), expected);
    // Nothing else was written beside it.
    const std::string writtenFolder = std::filesystem::path(out / written.toStdString()).parent_path().string();
    // The top folder holds the report and dir.v2, which makes 2; inside dir.v2 there is the report
    // alone.
    QCOMPARE(FolderNames(writtenFolder).size(), size_t(writtenFolder == out.Path() ? 2 : 1));

    // The next use shows the name as written and the same filter.
    auto* dialog = fixture.Child<QFileDialog>("SaveDialog1");
    QString shownName;
    QString shownFilter;
    // The second dialog is only looked at and then rejected, so the file checked above is not
    // written again.
    WhenModalOpens<QFileDialog>([&](QFileDialog* next) {
        shownName = next->selectedFiles().value(0);
        shownFilter = next->selectedNameFilter();
        next->reject();
    });
    fixture.Child<QAction>("SaveResults1")->trigger();
    // The extension that was added is part of the remembered name, so accepting the dialog as it
    // stands would not append it a second time.
    QCOMPARE(shownName, folder + written);
    QCOMPARE(shownFilter, dialog->nameFilters().at(filter));
}

void TestResultCommands::saveAsksAgainForAnAppendedNameThatExists_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("yes replaces") << int(QMessageBox::Yes);
    QTest::newRow("no keeps the file") << int(QMessageBox::No);
}

void TestResultCommands::saveAsksAgainForAnAppendedNameThatExists() {
    QFETCH(int, answer);

    FormFixture fixture;
    TFormMain& form = fixture.Form();
    form.AddResultRow("/in/a.txt", "x");
    TempDir out;
    const std::string existing = out.Write("report.txt", "the user's own file");

    // Catches the question that is the subject of this test. It is asked after the dialog has
    // closed: the typed name report does not exist, and only the appended .txt leads to a file
    // that does.
    BoxCatcher boxes(static_cast<QMessageBox::StandardButton>(answer));
    AnswerSaveDialog(0, Q(out / "report"));
    fixture.Child<QAction>("SaveResults1")->trigger();

    QCOMPARE(boxes.seen.size(), size_t(1));
    QCOMPARE(boxes.seen[0].box.icon, QMessageBox::Question);
    QCOMPARE(boxes.seen[0].box.buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(boxes.seen[0].box.text.contains(Q(existing)));
    // Owned by the main window, which also tells this question from one asked by the file dialog
    // itself.
    QCOMPARE(boxes.seen[0].owner, &form);
    // On Yes the file holds the new report in full, on No the user's bytes are as they were.
    QCOMPARE(ReadBytes(existing),
             answer == QMessageBox::Yes ? BuildTextReport(form.Model().Rows()) : std::string("the user's own file"));
    QCOMPARE(FolderNames(out.Path()), std::vector<std::string>{"report.txt"});

    // A name that needs nothing appended is not asked about again.
    AnswerSaveDialog(AllFilesFilter, Q(out / "fresh"));
    fixture.Child<QAction>("SaveResults1")->trigger();
    // Still the one box from before: under "All files" nothing is appended, and the name is new.
    QCOMPARE(boxes.seen.size(), size_t(1));
}

void TestResultCommands::saveWithNoRows_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("text") << 0 << QByteArray();
    // A CSV without rows still has its header line, whereas the text report is empty.
    QTest::newRow("csv") << 1 << QByteArray("File name;Matches found;Matches\r\n");
    QTest::newRow("all files") << AllFilesFilter << QByteArray();
}

void TestResultCommands::saveWithNoRows() {
    QFETCH(int, filter);
    QFETCH(QByteArray, expected);

    FormFixture fixture;
    TempDir out;
    const std::string chosen = filter == 0 ? "empty.txt" : filter == 1 ? "empty.csv" : "empty.any";
    // Longer than anything written here, so old bytes left behind by a write that did not cut the
    // file would show in the comparison.
    out.Write(chosen, std::string(500, 'y'));
    // The dialog asks about the existing name; that question is answered Yes.
    BoxCatcher boxes(QMessageBox::Yes);
    AnswerSaveDialog(filter, Q(out / chosen));
    fixture.Child<QAction>("SaveResults1")->trigger();
    QCOMPARE(QByteArray::fromStdString(ReadBytes(out / chosen)), expected);
}

void TestResultCommands::saveUniqueMatchesUnderTheThirdFilter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("report") << "report"
                            << "report.txt";
    QTest::newRow("report.TXT") << "report.TXT"
                                << "report.TXT";
    QTest::newRow("report.csv") << "report.csv"
                                << "report.csv.txt";
}

void TestResultCommands::saveUniqueMatchesUnderTheThirdFilter() {
    QFETCH(QString, typed);
    QFETCH(QString, written);

    FormFixture fixture;
    TFormMain& form = fixture.Form();
    auto* dialog = fixture.Child<QFileDialog>("SaveDialog1");
    // Pins the order of the filters, on which the filter constants and the choice of report
    // depend.
    QCOMPARE(dialog->nameFilters(),
             (QStringList{QStringLiteral("Text files (*.txt)"), QStringLiteral("Comma Separated Values (*.csv)"),
                          QStringLiteral("Unique matches (*.txt)"), QStringLiteral("Hosts (*.txt)"),
                          QStringLiteral("All files (*)")}));
    // A pending row, and texts that differ only in letter case, in a line end or in bytes that are
    // no UTF-8: each is its own text, in the order first found.
    form.AddResultRow("/in/a.txt", "x");
    form.Model().AppendRow(FinishedRow("/in/new\nline", "x", {"abc", "ABC", "abc", "a\nb\tc", "\xe9\xff"}));
    form.Model().AppendRow(FinishedRow("/in/c.txt", "x", {"ABC", "\xe9\xff", "\xe9\xff", "abc "}));
    TempDir out;

    AnswerSaveDialog(UniqueMatchesFilter, Q(out.Path()) + QLatin1Char('/') + typed);
    QTest::mouseClick(fixture.Child<QToolButton>("btnSaveResults"), Qt::LeftButton);
    // Each line gives the number of finds, the number of rows they came from and the text. So
    // \xe9\xff stands once in the first row and twice in the second, which gives 3 and 2, while
    // "abc " with its space is counted apart from abc. A line feed inside a text is written as it
    // is.
    QCOMPARE(ReadBytes(out / written.toStdString()),
             std::string("2\t1\tabc\n2\t2\tABC\n1\t1\ta\nb\tc\n3\t2\t\xe9\xff\n1\t1\tabc \n"));
    QCOMPARE(FolderNames(out.Path()).size(), size_t(1));
}

void TestResultCommands::saveHostsUnderTheFourthFilter() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const std::string http = PatternForSearchType(3, "");
    const std::string phone = PatternForSearchType(9, "");
    // The hosts of links only: a pending row, a row of numbers and a custom text that looks like a
    // link add none.
    form.AddResultRow("/in/a.txt", http);
    form.Model().AppendRow(FinishedRow("/in/b.txt", http, {"http://U@Www.A.example:81/x", "http://b.example"}));
    form.Model().AppendRow(FinishedRow("/in/c.txt", phone, {"12 34"}));
    form.Model().AppendRow(
        FinishedRow("/in/d.txt", PatternForSearchType(12, "http://c.example"), {"http://c.example"}));
    form.Model().AppendRow(FinishedRow("/in/e.txt", http, {"http://www.a.example/y", "http://www.a.example/z"}));
    TempDir out;

    AnswerSaveDialog(HostsFilter, Q(out / "hosts"));
    fixture.Child<QAction>("SaveResults1")->trigger();
    QCOMPARE(ReadBytes(out / "hosts.txt"), std::string("3\t2\twww.a.example\n1\t1\tb.example\n"));
    QCOMPARE(FolderNames(out.Path()).size(), size_t(1));
}

void TestResultCommands::saveTitleCancelAndFailure() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    form.AddResultRow("/in/a.txt", "x");
    TempDir out;

    // The title is the button's caption as it stands, also after a language file changed it.
    QString title;
    // Handled without AnswerSaveDialog, since this dialog has to be rejected after a name was
    // typed. The empty folder afterwards shows that a cancelled dialog writes nothing.
    WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(Q(out / "cancelled"));
        dialog->reject();
    });
    fixture.Child<QAction>("SaveResults1")->trigger();
    QCOMPARE(title, QStringLiteral("Save result"));
    QCOMPARE(FolderNames(out.Path()), std::vector<std::string>{});

    // A title never shows the caption's access-key marker; "&&" shows as "&".
    form.SetControlText(ControlTarget::btnSaveResults, "Ergebnis &speichern && Liste");
    BoxCatcher boxes;
    AnswerSaveDialog(0, Q(out / "missing-folder/report"), &title);
    fixture.Child<QAction>("SaveResults1")->trigger();
    QCOMPARE(title, QStringLiteral("Ergebnis speichern & Liste"));

    // A file that cannot be created: the standard error box, nothing written, and the dialog keeps
    // the name with its extension.
    QCOMPARE(boxes.seen.size(), size_t(1));
    QCOMPARE(boxes.seen[0].box.icon, QMessageBox::Critical);
    QCOMPARE(boxes.seen[0].box.title, QStringLiteral("Velmora Link Extractor"));
    QCOMPARE(boxes.seen[0].box.text, QStringLiteral("Cannot create file \"%1\". No such file or directory.")
                                         .arg(Q(out / "missing-folder/report.txt")));
    // No part of the missing folder was created on the way to the error.
    QCOMPARE(FolderNames(out.Path()), std::vector<std::string>{});
    QCOMPARE(fixture.Child<QFileDialog>("SaveDialog1")->selectedFiles().value(0), Q(out / "missing-folder/report.txt"));
}

void TestResultCommands::printLaysOutTheTextReportPageAfterPage() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    // The numbers make each block different, so a line lost, doubled or moved at a page break
    // shows up in the comparison with the report.
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        form.Model().AppendRow(
            FinishedRow("/in/file" + n + ".txt", "x", {"http://a" + n + ".example/", "mailto:b" + n + "@example.org"}));
    }
    form.AddResultRow("/in/pending.txt", "x");
    TempDir out;
    const QString pdf = Q(out / "report.pdf");
    // A reference to the one printer that both commands share. What is set on it here, before
    // printing, is what the job uses.
    QPrinter& printer = form.ResultCommands().Printer();

    // Print setup works on the printer Print uses.
    QPrinter* setUp = nullptr;
    WhenModalOpens<QPageSetupDialog>([&](QPageSetupDialog* dialog) {
        setUp = dialog->printer();
        dialog->accept();
    });
    fixture.Child<QAction>("PrintSetup1")->trigger();
    QCOMPARE(setUp, &printer);

    // Sends the job into a file that can be read back, so that no real printer is needed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);

    WhenModalOpens<QPrintDialog>([](QPrintDialog* dialog) { dialog->accept(); });
    BoxCatcher boxes;
    QVERIFY(ShowActive(form));
    QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(boxes.seen.size(), size_t(0));

    const QString text = PdfText(pdf);
    // Every non-empty line of the report, in order, and nothing else.
    QStringList reportLines;
    // The expected lines come from the same report text that Save writes, without the blank lines,
    // which cannot be told from empty space on the page.
    for (const QString& line : Q(BuildTextReport(form.Model().Rows())).split(QStringLiteral("\r\n"))) {
        if (!line.isEmpty()) {
            reportLines.append(line);
        }
    }
    QCOMPARE(NonEmptyLines(text), reportLines);
    // 40 blocks of nine lines and one of seven do not fit one page at the window's font.
    QVERIFY2(text.count(QLatin1Char('\f')) >= 3, qPrintable(QString::number(text.count(QLatin1Char('\f')))));
    QCOMPARE(PdfTitle(pdf), QStringLiteral("Print"));
    // No margin of its own: the first line starts at the corner of the printable area, which for a
    // PDF is the page's corner.
    const QPointF corner = FirstWordCorner(pdf);
    QVERIFY2(corner.x() < 2 && corner.y() < 4, qPrintable(QStringLiteral("%1 %2").arg(corner.x()).arg(corner.y())));
}

void TestResultCommands::printWrapsLinesWiderThanThePage() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    // A link of 3,000 bytes without a space, and a path of many words wider than the page.
    std::string link = "http://long.example/";
    // Ends as soon as the link has 3000 bytes. The running number in each segment makes a lost or
    // repeated piece visible when the lines are joined again.
    for (int i = 0; link.size() < 3000; ++i) {
        link += "segment" + std::to_string(i) + "/";
    }
    std::string wordy = "/in";
    for (int i = 0; i < 60; ++i) {
        wordy += " word" + std::to_string(i);
    }
    // The short link after the long one shows that printing goes on properly below a wrapped line.
    form.Model().AppendRow(FinishedRow(wordy + ".txt", "x", {link, "http://after.example/"}));
    TempDir out;
    QPrinter& printer = form.ResultCommands().Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Q(out / "wrapped.pdf"));
    WhenModalOpens<QPrintDialog>([](QPrintDialog* dialog) { dialog->accept(); });
    fixture.Child<QAction>("Print1")->trigger();

    const QStringList lines = NonEmptyLines(PdfText(Q(out / "wrapped.pdf")));
    // Joined again, the printed lines hold every byte of the report: nothing was cut at the edge.
    const QString joined = lines.join(QString());
    QVERIFY2(joined.contains(Q(link)), qPrintable(joined.left(200)));
    // Joined with a space, the words come back: the path broke between words, not inside one.
    QVERIFY2(lines.join(QLatin1Char(' ')).contains(Q(wordy)), qPrintable(lines.join(QLatin1Char('|'))));
    QVERIFY(lines.contains(QStringLiteral("http://after.example/")));
    // The link took several printed lines.
    QVERIFY2(lines.size() >= 8, qPrintable(QString::number(lines.size())));
}

void TestResultCommands::printOfEmptyListAndCancel() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    TempDir out;
    QPrinter& printer = form.ResultCommands().Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);

    printer.setOutputFileName(Q(out / "cancelled.pdf"));
    // A rejected print dialog must not start a job, which would already have created the PDF.
    WhenModalOpens<QPrintDialog>([](QPrintDialog* dialog) { dialog->reject(); });
    fixture.Child<QAction>("Print1")->trigger();
    QCOMPARE(FolderNames(out.Path()), std::vector<std::string>{});

    // An empty list still makes one job: a page without text.
    printer.setOutputFileName(Q(out / "empty.pdf"));
    WhenModalOpens<QPrintDialog>([](QPrintDialog* dialog) { dialog->accept(); });
    fixture.Child<QAction>("Print1")->trigger();
    QVERIFY(QFile::exists(Q(out / "empty.pdf")));
    // A tool that failed would return its marker line here, so an empty list means that the page
    // was read and holds no text.
    QCOMPARE(NonEmptyLines(PdfText(Q(out / "empty.pdf"))), QStringList{});
    QCOMPARE(PdfTitle(Q(out / "empty.pdf")), QStringLiteral("Print"));

    // A job that cannot be written: the standard error box.
    const QString unwritable = Q(out / "missing-folder/report.pdf");
    // The file name is changed inside the callback, after the dialog was accepted, so that the
    // dialog is passed with the earlier name and the job itself meets the folder that does not
    // exist.
    WhenModalOpens<QPrintDialog>([&printer, unwritable](QPrintDialog* dialog) {
        dialog->accept();
        printer.setOutputFileName(unwritable);
    });
    BoxCatcher boxes;
    fixture.Child<QAction>("Print1")->trigger();
    QCOMPARE(boxes.seen.size(), size_t(1));
    QCOMPARE(boxes.seen[0].box.icon, QMessageBox::Critical);
    QCOMPARE(boxes.seen[0].box.title, QStringLiteral("Velmora Link Extractor"));
    QVERIFY(!QFile::exists(unwritable));
}

QTEST_MAIN(TestResultCommands)
#include "test_TResultCommands.moc"
