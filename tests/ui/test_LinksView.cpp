// The Links view over a web server of the test's own on 127.0.0.1: verdicts filled in as they come,
// the filter, Copy, Save as CSV and JSON Lines, Stop; and the main window's Check links command,
// which leaves addresses of this machine alone.
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QtTest>
#include <memory>

#include "UiTestSupport.h"
#include "check/CheckReport.h"
#include "core/patterns.h"
#include "tests/check/LinkServer.h"
#include "tests/core/FinishedRow.h"
#include "ui/LinkModel.h"
#include "ui/LinksView.h"
#include "ui/MatchesModel.h"
#include "ui/MatchesWindow.h"

using namespace velmora;
using namespace velmora::testing;

// Each test starts its own LinkServer before the view or window that uses it, so the server is
// destroyed last and outlives the checks. Tests through OpenView let the loopback server be asked;
// those through the main window expect it to be left alone.
class TestLinksView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void FillsInVerdictsFiltersCopiesAndSaves();
    void StopEndsTheCheck();
    void EscapeClosesTheViewDuringACheck();
    void CheckLinksOpensTheViewForTheSelectedRows();
    void MatchesWindowChecksTheShownOrSelectedMatches();

private:
    // A view over links checked with the loopback server playing a public host.
    LinksView* OpenView(const std::vector<std::string>& urls, std::chrono::milliseconds timeout);
    QString VerdictShown(LinksView& view, int row);

    // Kept for the whole run, because XDG_CACHE_HOME names this folder until the program ends.
    std::unique_ptr<TempDir> m_cache;
};

// Qt Test calls this slot once, before the first test, so the environment is in place before any
// view exists.
void TestLinksView::initTestCase() {
    // The servers are on this machine: no proxy may stand between; no verdict goes to the user's cache.
    qputenv("no_proxy", "*");
    m_cache = std::make_unique<TempDir>();
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(m_cache->Path()));
}

// All addresses are filed under one page, and equal ones would merge into one link, so callers
// pass distinct URLs. The view has no parent: the caller either owns it and clears
// WA_DeleteOnClose, or leaves it to delete itself on close.
LinksView* TestLinksView::OpenView(const std::vector<std::string>& urls, std::chrono::milliseconds timeout) {
    DistinctLinks links;
    for (const std::string& url : urls) {
        links.AddFileLink("/in/page.html", url);
    }
    LinkCheckSettings settings;
    settings.options.checkPrivate = true;
    settings.options.timeout = timeout;
    settings.cacheAge = std::chrono::seconds(0);
    auto* view = new LinksView(std::move(links), settings, nullptr);
    view->show();
    return view;
}

// The row counts in the view's full model, not in the filtered list, so it stays the same whatever
// the filter shows.
QString TestLinksView::VerdictShown(LinksView& view, int row) {
    return view.Model().index(row, LinkModel::ColumnVerdict).data().toString();
}

void TestLinksView::FillsInVerdictsFiltersCopiesAndSaves() {
    const LinkServer server;
    const std::vector<std::string> urls = {server.Url("/ok"), server.Url("/missing"), server.Url("/redirect"),
                                           "mailto:a@example.com", server.Url("/gone")};
    std::unique_ptr<LinksView> view(OpenView(urls, std::chrono::seconds(20)));
    // The unique_ptr owns the view, so closing must not delete it as well.
    view->setAttribute(Qt::WA_DeleteOnClose, false);
    // Watches the model while verdicts arrive and turns inconsistent signals or indexes into test
    // failures. Declared after the view, it is destroyed before the model it watches.
    QAbstractItemModelTester tester(&view->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTRY_VERIFY(view->Finished());

    // Rows keep the order in which the links were added, in whatever order the answers come. The
    // mailto link is skipped, yet it counts as judged, so the status reads 5 of 5.
    const QStringList expected = {"ok", "broken", "redirected", "skipped", "broken"};
    for (int row = 0; row < expected.size(); ++row) {
        QCOMPARE(VerdictShown(*view, row), expected[row]);
    }
    QCOMPARE(view->Model().index(2, LinkModel::ColumnFinalUrl).data().toString(), Q(server.Url("/ok")));
    QCOMPARE(view->Model().index(1, LinkModel::ColumnCode).data().toString(), QStringLiteral("404"));
    auto* progress = view->findChild<QProgressBar*>("ProgressBar");
    QCOMPARE(progress->value(), progress->maximum());
    QCOMPARE(view->findChild<QLabel*>("lblStatus")->text(), QStringLiteral("5 of 5 links checked"));
    QVERIFY(!view->findChild<QPushButton*>("btnStop")->isEnabled());

    // The filter shows the broken links alone, and Copy takes what is shown.
    auto* filter = view->findChild<QComboBox*>("cbVerdict");
    // The entry is looked up by its text, so the order of the verdicts in the box does not matter;
    // only index 0, which shows all links, is fixed.
    filter->setCurrentIndex(filter->findText(QStringLiteral("broken")));
    auto* list = view->findChild<QTreeView*>("lvLinks");
    QCOMPARE(list->model()->rowCount(), 2);
    QTest::mouseClick(view->findChild<QPushButton*>("btnCopy"), Qt::LeftButton);
    // One line per link with tab-separated fields, the last of them empty here. The links come in
    // row order, 404 before 410, each line ending in LF.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             Q(server.Url("/missing") + "\tbroken\t404\t\n" + server.Url("/gone") + "\tbroken\t410\t\n"));
    filter->setCurrentIndex(0);
    QCOMPARE(list->model()->rowCount(), 5);

    // Save writes every link judged, whatever the filter shows, in the format of the filter chosen.
    const TempDir out;
    for (const bool jsonLines : {true, false}) {
        WhenModalOpens<QFileDialog>([&out, jsonLines](QFileDialog* dialog) {
            // Name filter 0 is CSV and 1 is JSON Lines. The name typed has no suffix, so finding
            // links.jsonl and links.csv afterwards shows that the chosen filter supplies it.
            dialog->selectNameFilter(dialog->nameFilters().at(jsonLines ? 1 : 0));
            dialog->setDirectory(Q(out.Path()));
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("links"));
            // QFileDialog declares accept() protected; through the QDialog base it can be called,
            // and the virtual call still reaches the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(view->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
        // Only the CSV form has a header line. The broken filter was reset before, and the
        // expected report is built from all the model's links in row order. Result() is
        // dereferenced for each, which needs the check to have judged every one.
        std::string report = jsonLines ? std::string() : std::string(CheckCsvHeader);
        const DistinctLinks& links = view->Model().Links();
        for (std::size_t row = 0; row < links.Size(); ++row) {
            if (jsonLines) {
                AppendCheckJsonLine(report, links[row], *view->Model().Result(row));
            } else {
                AppendCheckCsvRecord(report, links[row], *view->Model().Result(row));
            }
        }
        QCOMPARE(ReadAll(out / (jsonLines ? "links.jsonl" : "links.csv")), report);
    }
    // The comparison above uses the same Append functions for its expected text, so this literal
    // look at the file checks the format independently of them.
    QVERIFY(ReadAll(out / "links.jsonl").find("\"status\": \"redirected\"") != std::string::npos);
}

void TestLinksView::StopEndsTheCheck() {
    const LinkServer server;
    std::vector<std::string> urls;
    for (int index = 0; index < 4; ++index) {
        // The number in the query keeps the four links distinct; equal URLs would be merged into
        // one.
        urls.push_back(server.Url("/slow?" + std::to_string(index)));
    }
    std::unique_ptr<LinksView> view(OpenView(urls, std::chrono::seconds(20)));
    view->setAttribute(Qt::WA_DeleteOnClose, false);
    // Stop is pressed only once requests have reached the server, so it has to break off running
    // ones and not merely a queue. The 20 second timeout is too long to end the check by itself.
    QTRY_VERIFY(server.Stats().requests >= 2);
    QTest::mouseClick(view->findChild<QPushButton*>("btnStop"), Qt::LeftButton);
    // Had Stop not ended the check, the links would be ok after three seconds.
    QTRY_VERIFY_WITH_TIMEOUT(view->Finished(), 2500);
    // Links broken off by Stop get no verdict at all, not a broken one, so the count stays at 0.
    QCOMPARE(view->Model().Judged(), std::size_t{0});
    QCOMPARE(view->findChild<QLabel*>("lblStatus")->text(), QStringLiteral("0 of 4 links checked, stopped"));
}

void TestLinksView::EscapeClosesTheViewDuringACheck() {
    const LinkServer server;
    // A QPointer, not a unique_ptr: WA_DeleteOnClose stays set here, and the pointer turns null
    // when the view has deleted itself.
    const QPointer<LinksView> view(OpenView({server.Url("/slow?a"), server.Url("/slow?b")}, std::chrono::seconds(20)));
    QTRY_VERIFY(server.Stats().requests >= 1);
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view));
    // The key goes to the list, a child of the view, so Escape must work from there too.
    QTest::keyClick(view->findChild<QTreeView*>("lvLinks"), Qt::Key_Escape);
    // The view deletes itself on close, which stops its check instead of waiting for the slow answers.
    QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 2500);
}

// Rows b and c are selected, a is not. The /ok address occurs twice in b and once in c, which
// gives 3 occurrences in 2 files; with /missing that makes two links, and a.example must not
// appear.
void TestLinksView::CheckLinksOpensTheViewForTheSelectedRows() {
    const LinkServer server;
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    form.Model().AppendRow(FinishedRow("/in/a.html", {"http://a.example/"}));
    form.Model().AppendRow(FinishedRow("/in/b.html", {server.Url("/ok"), server.Url("/missing"), server.Url("/ok")}));
    form.Model().AppendRow(FinishedRow("/in/c.html", {server.Url("/ok")}));

    // After the specified entries of the Edit menu, behind a separator of its own (Go on after read
    // errors follows it).
    const QList<QAction*> edit = fixture.Child<QMenu>("Edit1")->actions();
    // Index 9, the last of the ten, is Go on after read errors. An entry added to this menu
    // changes the count and may shift the indexes below.
    QCOMPARE(edit.size(), 10);
    QCOMPARE(edit[6]->objectName(), QStringLiteral("Find1"));
    QVERIFY(edit[7]->isSeparator());
    QCOMPARE(edit[8]->objectName(), QStringLiteral("CheckLinks1"));
    QCOMPARE(edit[8]->text(), QStringLiteral("Check &links"));

    QItemSelectionModel* selection = form.ResultList()->selectionModel();
    // Select without Clear adds to the selection, so both rows are selected after the two calls.
    selection->select(form.Model().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(form.Model().index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    fixture.Child<QAction>("CheckLinks1")->trigger();
    auto* view = form.findChild<LinksView*>();
    QVERIFY(view != nullptr);
    QVERIFY(view->isVisible());
    QTRY_VERIFY(view->Finished());
    const DistinctLinks& links = view->Model().Links();
    QCOMPARE(links.Size(), std::size_t{2});
    QCOMPARE(links[0].url, server.Url("/ok"));
    QCOMPARE(links[0].occurrences, std::uint64_t{3});
    QCOMPARE(links[0].files, std::uint64_t{2});
    QCOMPARE(view->Model().index(0, LinkModel::ColumnOccurrences).data().toString(), QStringLiteral("3"));
    // The window checks no address of this machine or its network.
    QCOMPARE(VerdictShown(*view, 0), QStringLiteral("skipped"));
    QCOMPARE(view->Model().index(0, LinkModel::ColumnReason).data().toString(), QStringLiteral("private address"));
    // Read after the check has finished, so no request can still be on its way.
    QCOMPARE(server.Stats().requests, 0);
    view->close();
}

void TestLinksView::MatchesWindowChecksTheShownOrSelectedMatches() {
    const LinkServer server;
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const std::string ok = server.Url("/ok");
    const std::string missing = server.Url("/missing");
    form.Model().AppendRow(FinishedRow("/in/b.html", {ok, missing, ok}));
    form.lvResultsOpenRow(0);
    MatchesWindow* matches = form.MatchesForm();
    QVERIFY(matches != nullptr);
    auto* list = matches->findChild<QTreeView*>(QStringLiteral("lvMatches"));
    auto* mode = matches->findChild<QComboBox*>(QStringLiteral("cbMatchMode"));
    // The row's matches are ok, missing, ok. With rows 1 and 2 selected only missing and the
    // second ok remain, so missing comes first and each counts once. In distinct mode the list has
    // two rows, and the first must bring its count of 2 along. That case runs after the selecting
    // one, yet expects both texts.
    const struct {
        const char* what;
        int mode;             // 0: all matches, 1: distinct with counts
        int selectedThrough;  // rows 1 to this one selected; 0: only the current row
        std::vector<std::pair<std::string, std::uint64_t>> expected;  // url and occurrences, in order
    } cases[] = {
        {"every match, the current row alone selected", 0, 0, {{ok, 2}, {missing, 1}}},
        {"two matches selected", 0, 2, {{missing, 1}, {ok, 1}}},
        {"distinct texts carry their counts", 1, 0, {{ok, 2}, {missing, 1}}},
    };
    for (const auto& test : cases) {
        mode->setCurrentIndex(test.mode);
        if (test.selectedThrough > 0) {
            list->selectionModel()->select(
                QItemSelection(matches->Model()->index(1, 0), matches->Model()->index(test.selectedThrough, 0)),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        QTest::mouseClick(matches->findChild<QPushButton*>(QStringLiteral("btnCheckLinks")), Qt::LeftButton);
        // The view is a child of the matches window. Taking ownership deletes it at the end of
        // each round, so the next findChild finds the new view and not this one.
        const std::unique_ptr<LinksView> view(matches->findChild<LinksView*>());
        QVERIFY2(view != nullptr, test.what);
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        const DistinctLinks& links = view->Model().Links();
        QCOMPARE(links.Size(), test.expected.size());
        for (std::size_t at = 0; at < links.Size(); ++at) {
            QCOMPARE(links[at].url, test.expected[at].first);
            QCOMPARE(links[at].occurrences, test.expected[at].second);
            QCOMPARE(links[at].files, std::uint64_t{1});
        }
        // Each round waits for its check to end, so the request count after the loop covers all
        // three.
        QTRY_VERIFY(view->Finished());
    }
    // As from the Edit menu: no address of this machine is asked.
    QCOMPARE(server.Stats().requests, 0);
}

QTEST_MAIN(TestLinksView)
#include "test_LinksView.moc"
