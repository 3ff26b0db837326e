// The main window against hostile input, through its real widgets: a search of a folder full of
// special files, link loops, deep paths and odd names; a file that goes after it was queued; language
// files whose error text cannot be used or is a megabyte long. The pass ends or halts as it must, the
// boxes name the file as plain text, and the window stays usable afterwards.
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <filesystem>

#include "tests/cli/CsvReader.h"
#include "tests/core/HostileFolder.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Unit2.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

// What one message box showed, and whether it showed its text as plain text.
struct PlainBoxSeen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    bool plain = false;
};

void AnswerNextBoxOk(std::shared_ptr<std::vector<PlainBoxSeen>> seen) {
    WhenModalOpens<QMessageBox>([seen](QMessageBox* box) {
        const bool plain = box->textFormat() == Qt::PlainText ||
                           (box->textFormat() == Qt::AutoText && !Qt::mightBeRichText(box->text()));
        seen->push_back({box->icon(), box->windowTitle(), box->text(), plain});
        box->button(QMessageBox::Ok)->click();
    });
}

// Confirms the New Search dialog with entries and the default search type ("http://").
void RunNewSearch(FormFixture& fixture, const std::vector<std::string>& entries) {
    fixture->NewSearchForm()->AddEntries(entries);
    WhenModalOpens<TFormNewSearch>([](TFormNewSearch* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    QTest::mouseClick(fixture.Child<QToolButton>("btnNewSearch"), Qt::LeftButton);
}

void StartStop(FormFixture& fixture) {
    QTest::mouseClick(fixture.Child<QToolButton>("btnStartStop"), Qt::LeftButton);
}

// Saves the CSV report through the real save dialog and returns the bytes written.
std::string SaveCsv(FormFixture& fixture, const std::string& name) {
    WhenModalOpens<QFileDialog>([name](QFileDialog* dialog) {
        dialog->selectNameFilter(dialog->nameFilters().at(1));
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(Q(name));
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(fixture.Child<QToolButton>("btnSaveResults"), Qt::LeftButton);
    return ReadAll(name);
}

std::vector<std::string> Paths(TFormMain& form) {
    std::vector<std::string> paths;
    for (const ResultRow& row : form.Model().Rows()) {
        paths.push_back(row.path);
    }
    return paths;
}

}  // namespace

class TestHostileWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hostileFolderEndsWithSummaryAndEveryRow();
    void fileGoneAfterQueuingHaltsAndTheRestGoesOn();
    void unusableErrorTextStopsTheSearch_data();
    void unusableErrorTextStopsTheSearch();

private:
    QString m_startDirectory;
    std::unique_ptr<TempDir> m_workDirectory;
};

void TestHostileWindow::initTestCase() {
    // A current folder of its own, so that no english.lng lying around is found by accident.
    m_startDirectory = QDir::currentPath();
    m_workDirectory = std::make_unique<TempDir>();
    QVERIFY(QDir::setCurrent(Q(m_workDirectory->Path())));
}

void TestHostileWindow::cleanupTestCase() {
    QDir::setCurrent(m_startDirectory);
    m_workDirectory.reset();
}

void TestHostileWindow::hostileFolderEndsWithSummaryAndEveryRow() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    TempDir data;
    const HostileFolder hostile(data);

    auto seen = std::make_shared<std::vector<PlainBoxSeen>>();
    AnswerNextBoxOk(seen);
    RunNewSearch(fixture, {hostile.Folder()});
    QCOMPARE(seen->size(), size_t(1));
    const PlainBoxSeen& summary = seen->front();
    QCOMPARE(summary.icon, QMessageBox::Information);
    QCOMPARE(summary.title, QStringLiteral("Summary of errors"));
    QVERIFY2(summary.plain, qPrintable(summary.text));
    for (const std::string& path : hostile.NotFiles()) {
        QVERIFY2(summary.text.contains(QStringLiteral("\"") + Q(path) + QStringLiteral("\" is not a file/folder.\r\n")),
                 qPrintable(summary.text));
    }

    QVERIFY(form.Running());
    QTRY_VERIFY_WITH_TIMEOUT(!form.Running() && !form.PassInProgress(), 120000);
    QCOMPARE(seen->size(), size_t(1));  // no error box
    std::vector<ExpectedRow> rows;
    for (const ResultRow& row : form.Model().Rows()) {
        QCOMPARE(row.statusText, std::string("Done."));
        QVERIFY(row.matches.has_value());
        rows.push_back({row.path, row.countText, {row.matches->begin(), row.matches->end()}});
    }
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows.size(), hostile.Rows().size());
    for (size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].path, hostile.Rows()[i].path);
        QCOMPARE(rows[i].count, hostile.Rows()[i].count);
        QCOMPARE(rows[i].matches, hostile.Rows()[i].matches);
    }

    // Still usable: the saved CSV report gives back every name byte for byte.
    const auto records = ReadCsv(SaveCsv(fixture, data / "report.csv"));
    QVERIFY(records.has_value());
    QCOMPARE(records->size(), rows.size() + 1);
    std::vector<std::string> saved;
    for (size_t i = 1; i < records->size(); ++i) {
        saved.push_back((*records)[i][0]);
    }
    QCOMPARE(saved, Paths(form));
}

void TestHostileWindow::fileGoneAfterQueuingHaltsAndTheRestGoesOn() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    TempDir data;
    // Markup in the names: the error box must show them as text, not render them.
    for (const char* name : {"<i>a", "<i>b", "<i>c"}) {
        data.Write(std::string("D/") + name, "http://" + std::string(name + 3) + "/");
    }
    RunNewSearch(fixture, {data / "D"});
    // The pass begins at the timer's next tick, after this handler: the second row's file goes first.
    QCOMPARE(form.Model().Size(), 3);
    const std::string gone = form.Model().Row(1).path;
    QVERIFY(std::filesystem::remove(gone));

    auto seen = std::make_shared<std::vector<PlainBoxSeen>>();
    AnswerNextBoxOk(seen);
    QTRY_COMPARE(seen->size(), size_t(1));
    QTRY_VERIFY(!form.PassInProgress());
    QCOMPARE(seen->front().icon, QMessageBox::Critical);
    QCOMPARE(seen->front().text,
             QStringLiteral("Cannot open file \"") + Q(gone) + QStringLiteral("\". No such file or directory."));
    QVERIFY(seen->front().plain);
    QCOMPARE(form.Model().Row(1).statusText, std::string("Extracting..."));
    QCOMPARE(form.Model().Row(2).statusText, std::string("Waiting..."));
    QVERIFY(form.Running());

    // Stop, delete the failed row (confirmed), Start: the rest is searched.
    StartStop(fixture);
    QVERIFY(!form.Running());
    form.ResultList()->selectionModel()->select(form.Model().index(1, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    WhenModalOpens<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    QTest::mouseClick(fixture.Child<QToolButton>("btnDelete"), Qt::LeftButton);
    QCOMPARE(form.Model().Size(), 2);
    StartStop(fixture);
    QTRY_VERIFY(!form.Running() && !form.PassInProgress());
    QCOMPARE(form.Model().Row(1).statusText, std::string("Done."));
    QCOMPARE(form.Model().Row(1).countText, std::string("1"));
    QCOMPARE(seen->size(), size_t(1));
}

void TestHostileWindow::unusableErrorTextStopsTheSearch_data() {
    QTest::addColumn<QByteArray>("errorText");
    QTest::addColumn<bool>("usable");
    const QByteArray megabyte(1 << 20, 'x');
    QTest::newRow("conversions beyond the path") << QByteArray("%d %s %n") << false;
    QTest::newRow("a megabyte ending in a conversion") << megabyte + "%n" << false;
    QTest::newRow("a megabyte with the path") << megabyte + " %s" << true;
}

// A usable text gives the summary box and the pass; one that is not stops the search at the missing
// entry with the error box, keeping the rows found before it, and starts no pass.
void TestHostileWindow::unusableErrorTextStopsTheSearch() {
    QFETCH(QByteArray, errorText);
    QFETCH(bool, usable);
    TempDir data;
    const std::string language = data.Write("hostile.lng", "msgIsNotFileFolder=" + errorText.toStdString() + "\r\n");
    FormFixture fixture("LanguageFile=" + language + "\r\n");
    TFormMain& form = fixture.Form();
    const std::string file = data.Write("a.txt", "http://a.example/");
    const std::string missing = data / "missing";

    auto seen = std::make_shared<std::vector<PlainBoxSeen>>();
    AnswerNextBoxOk(seen);
    RunNewSearch(fixture, {file, missing});
    QCOMPARE(seen->size(), size_t(1));
    QVERIFY(seen->front().plain);
    QCOMPARE(Paths(form), std::vector<std::string>{file});
    if (usable) {
        QCOMPARE(seen->front().icon, QMessageBox::Information);
        QCOMPARE(seen->front().text, Q(errorText.toStdString().replace(errorText.size() - 2, 2, missing) + "\r\n"));
        QVERIFY(form.Running());
    } else {
        QCOMPARE(seen->front().icon, QMessageBox::Critical);
        QVERIFY2(seen->front().text.startsWith(QStringLiteral("Cannot report \"") + Q(missing) + QStringLiteral("\"")),
                 qPrintable(seen->front().text));
        QVERIFY(seen->front().text.size() < 400);
        QVERIFY(!form.Running());
        StartStop(fixture);  // the window goes on: Start searches the row kept
    }
    QTRY_VERIFY(!form.Running() && !form.PassInProgress());
    QCOMPARE(form.Model().Row(0).countText, std::string("1"));
}

QTEST_MAIN(TestHostileWindow)
#include "test_hostile_window.moc"
