// The matches window driven through the real main window: Enter on a searched row shows its matches
// with line, column and context; the filter, the distinct mode, Ctrl+A and Ctrl+C with the real
// clipboard, Escape back to the result list; the sentences for rows without matches; Open file and
// Show in folder handed to the desktop.
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <filesystem>

#include "core/patterns.h"
#include "tests/core/ArchiveFixtures.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DisplayText.h"
#include "ui/MatchesModel.h"
#include "ui/MatchesWindow.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

// The texts of a row of the matches list, column by column.
QStringList RowTexts(const QAbstractItemModel& model, int row) {
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column) {
        texts << model.index(row, column).data().toString();
    }
    return texts;
}

}  // namespace

class TestMatchesWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void enterShowsTheMatchesInPlaceAndEscapeReturns();
    void filterDistinctModeAndCopyOfTheSelection();
    void rowsWithoutMatchesGetASentence();
    void openFileAndShowInFolderActOnTheFileOnDisk();
    void fileChangedSinceTheSearchIsSaid();
    void mailboxMessageShowsItsDecodedText();

private:
    // Queues the paths under pattern at depth and runs a pass over them.
    static void Search(TFormMain& form, const std::vector<std::string>& paths, const std::string& pattern,
                       int depth = 0);
    // Enter on a row of the result list, as the user presses it.
    static MatchesWindow* PressEnterOn(TFormMain& form, int row);

    std::unique_ptr<ScopedCurrentFolder> m_currentFolder;
};

void TestMatchesWindow::initTestCase() {
    m_currentFolder = std::make_unique<ScopedCurrentFolder>();
    // No session bus: Show in folder falls back to opening the folder, which the test can see.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-test-bus");
    BuildLinkPatterns();
}

void TestMatchesWindow::cleanupTestCase() {
    m_currentFolder.reset();
}

void TestMatchesWindow::Search(TFormMain& form, const std::vector<std::string>& paths, const std::string& pattern,
                               int depth) {
    if (depth == 0) {
        for (const std::string& path : paths) {
            form.AddResultRow(path, pattern);
        }
    } else {
        for (const std::string& path : paths) {
            ListContainerRows(path, depth, [&form, &pattern, depth](ContainerRow found) {
                ResultRow row = NewResultRow(found.caption, pattern);
                row.extractDepth = depth;
                row.member = found.member;
                form.Model().AppendRow(std::move(row));
            });
        }
    }
    form.SetRunning(true);
    QTRY_VERIFY(!form.Running() && !form.PassInProgress());
}

MatchesWindow* TestMatchesWindow::PressEnterOn(TFormMain& form, int row) {
    form.ResultList()->setCurrentIndex(form.Model().index(row, 0));
    QTest::keyClick(form.ResultList(), Qt::Key_Return);
    return form.MatchesForm();
}

void TestMatchesWindow::enterShowsTheMatchesInPlaceAndEscapeReturns() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const TempDir files;
    const std::string text =
        "x\r\nsee http://a.example/ and http://b.example/\n" + std::string(100, 'y') + " http://a.example/\tz\n";
    const std::string path = files.Write("page.txt", text);
    Search(form, {path}, PatternForSearchType(DefaultSearchType, ""));
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    MatchesWindow* matches = PressEnterOn(form, 0);
    QVERIFY(matches != nullptr);
    QVERIFY(matches->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(matches));
    auto* list = matches->findChild<QTreeView*>(QStringLiteral("lvMatches"));
    QTRY_VERIFY(list->hasFocus());
    const MatchesModel& model = *matches->Model();
    QAbstractItemModelTester tester(matches->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 3);
    // Line, column, the context before (at most 80 bytes, control bytes as pictures), match, after.
    QCOMPARE(RowTexts(model, 0), (QStringList{"2", "5", "see ", "http://a.example/", " and http://b.example/"}));
    QCOMPARE(RowTexts(model, 1), (QStringList{"2", "27", "see http://a.example/ and ", "http://b.example/", ""}));
    QCOMPARE(RowTexts(model, 2),
             (QStringList{"3", "102", QString(79, 'y') + " ", "http://a.example/", QString(QChar(0x2409)) + "z"}));
    QVERIFY(model.index(0, MatchesModel::ColumnMatch).data(Qt::FontRole).value<QFont>().bold());
    QCOMPARE(matches->windowTitle(), Q(path) + " - Matches");

    // Escape closes the window; the result list has the focus again and is as it was.
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!matches->isVisible());
    QTRY_VERIFY(form.ResultList()->hasFocus());
    QCOMPARE(form.Model().Size(), 1);

    // A double-click on a row opens it as well.
    const QRect cell = form.ResultList()->visualRect(form.Model().index(0, 0));
    QTest::mouseDClick(form.ResultList()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QVERIFY(matches->isVisible());
}

void TestMatchesWindow::filterDistinctModeAndCopyOfTheSelection() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const TempDir files;
    // A custom text in bytes that are not UTF-8: the clipboard gets them unchanged.
    const std::string latin1 = "caf\xe9";
    const std::string path = files.Write("t.txt", "CAF\xe9 caf\xe9\ncaf\xe9 Caf\xe9 x");
    Search(form, {path}, PatternForSearchType(12, latin1));
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    MatchesWindow* matches = PressEnterOn(form, 0);
    QVERIFY(QTest::qWaitForWindowActive(matches));
    auto* list = matches->findChild<QTreeView*>(QStringLiteral("lvMatches"));
    auto* filter = matches->findChild<QLineEdit*>(QStringLiteral("edFilter"));
    auto* mode = matches->findChild<QComboBox*>(QStringLiteral("cbMatchMode"));
    QAbstractItemModelTester tester(matches->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(matches->Model()->rowCount(), 4);

    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(copied->data(QStringLiteral("text/plain")), QByteArray("CAF\xe9\ncaf\xe9\ncaf\xe9\nCaf\xe9\n"));

    // The filter narrows as the user types, letters in either case.
    QTest::keyClicks(filter, QStringLiteral("cAf"));
    QCOMPARE(matches->Model()->rowCount(), 4);
    filter->setText(QStringLiteral("x"));
    QCOMPARE(matches->Model()->rowCount(), 0);
    filter->clear();

    // Distinct texts (letter case counts) with their counts, in the order first found.
    mode->setCurrentIndex(1);
    QCOMPARE(matches->Model()->rowCount(), 3);
    QCOMPARE(RowTexts(*matches->Model(), 0), (QStringList{"1", DisplayText("CAF\xe9")}));
    QCOMPARE(RowTexts(*matches->Model(), 1), (QStringList{"2", DisplayText("caf\xe9")}));
    QCOMPARE(RowTexts(*matches->Model(), 2), (QStringList{"1", DisplayText("Caf\xe9")}));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")),
             QByteArray("CAF\xe9\ncaf\xe9\nCaf\xe9\n"));
    filter->setText(QStringLiteral("C"));
    QCOMPARE(matches->Model()->rowCount(), 3);
}

void TestMatchesWindow::rowsWithoutMatchesGetASentence() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const TempDir files;
    const std::string none = files.Write("none.txt", "nothing to see\n");
    Search(form, {none}, PatternForSearchType(DefaultSearchType, ""));
    form.AddResultRow(files.Write("later.txt", "http://x"), PatternForSearchType(DefaultSearchType, ""));
    const struct {
        int row;
        QString sentence;
    } cases[] = {
        {0, "No matches were found in this file."},
        {1, "This file has not been searched yet."},
    };
    for (const auto& test : cases) {
        MatchesWindow* matches = PressEnterOn(form, test.row);
        auto* note = matches->findChild<QLabel*>(QStringLiteral("lblMatchesNote"));
        QCOMPARE(note->text(), test.sentence);
        QVERIFY(!note->isHidden());
        QVERIFY(!matches->findChild<QTreeView*>(QStringLiteral("lvMatches"))->isEnabled());
        QCOMPARE(form.Model().Size(), 2);
    }
}

void TestMatchesWindow::openFileAndShowInFolderActOnTheFileOnDisk() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const TempDir files;
    const std::string plain = files.Write("docs/plain.txt", "http://p\n");
    const std::string zip =
        files.Write("docs/site.zip", MakeContainer(Kind::Zip, {{"in/page.txt", "a\nb http://m.example/\n"}}));
    Search(form, {plain}, PatternForSearchType(DefaultSearchType, ""));
    Search(form, {zip}, PatternForSearchType(DefaultSearchType, ""), 1);
    QCOMPARE(form.Model().Size(), 2);
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "Open");
    for (const int row : {0, 1}) {
        MatchesWindow* matches = PressEnterOn(form, row);
        matches->findChild<QPushButton*>(QStringLiteral("btnOpenFile"))->click();
        matches->findChild<QPushButton*>(QStringLiteral("btnShowInFolder"))->click();
    }
    // A member is placed in its decoded text, and both commands act on the archive.
    QCOMPARE(RowTexts(*form.MatchesForm()->Model(), 0), (QStringList{"2", "3", "b ", "http://m.example/", ""}));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    const QUrl folder = QUrl::fromLocalFile(Q(files / "docs"));
    QCOMPARE(recorder.urls, (QList<QUrl>{QUrl::fromLocalFile(Q(plain)), folder, QUrl::fromLocalFile(Q(zip)), folder}));
}

void TestMatchesWindow::fileChangedSinceTheSearchIsSaid() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const TempDir files;
    const std::string path = files.Write("t.txt", "http://a http://b\n");
    Search(form, {path}, PatternForSearchType(DefaultSearchType, ""));
    files.Write("t.txt", "other text now\n");
    MatchesWindow* matches = PressEnterOn(form, 0);
    QCOMPARE(matches->Model()->rowCount(), 2);
    RowTexts(*matches->Model(), 1);
    auto* note = matches->findChild<QLabel*>(QStringLiteral("lblMatchesNote"));
    QVERIFY(note->text().startsWith("The file has changed since it was searched"));
    // A file that is gone: the matches still show, without their places.
    std::filesystem::remove(path);
    matches = PressEnterOn(form, 0);
    QCOMPARE(RowTexts(*matches->Model(), 0), (QStringList{"", "", "", "http://a", ""}));
    QVERIFY(note->text().startsWith("Cannot open file"));
}

// A message of a mailbox is shown as it was searched: its text with quoted-printable undone, so the
// link cut by a soft line break stands whole in its line.
void TestMatchesWindow::mailboxMessageShowsItsDecodedText() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const TempDir files;
    const std::string path = files.Write(
        "box",
        "From a Mon Jan  1 00:00:00 2024\nFrom: a@example.org\nSubject: one\n\nfirst http://one.example/\n\n"
        "From b Mon Jan  1 00:00:00 2024\nFrom: b@example.org\nSubject: two\nMIME-Version: 1.0\n"
        "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
        "see http://two.example/long=\npath end\n");
    Search(form, {path}, PatternForSearchType(DefaultSearchType, ""), 1);
    QCOMPARE(form.Model().rowCount(), 2);
    QCOMPARE(form.Model().index(1, 0).data().toString(), Q(path + "!/2"));
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    MatchesWindow* matches = PressEnterOn(form, 1);
    QVERIFY(matches != nullptr);
    const MatchesModel& model = *matches->Model();
    QTRY_COMPARE(model.rowCount(), 1);
    QCOMPARE(RowTexts(model, 0).mid(2), (QStringList{"see ", "http://two.example/longpath", " end"}));
}

QTEST_MAIN(TestMatchesWindow)
#include "test_MatchesWindow.moc"
