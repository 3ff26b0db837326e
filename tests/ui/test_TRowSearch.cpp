// The pass over a large file, which is searched on a thread of its own while the window goes on
// answering: Stop, rows added meanwhile, a failure on that thread, and closing the window.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "core/patterns.h"
#include "fileio/AppError.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/TFindDialog.h"
#include "ui/TResultCommands.h"
#include "ui/TRowSearch.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

std::string HttpPattern() {
    BuildLinkPatterns();
    return PatternForSearchType(DefaultSearchType, "");
}

// A file large enough to be searched on a thread of its own: one link, then zeros (sparse).
std::string WriteLargeFile(const TempDir& folder, const std::string& name) {
    const std::string path = folder.Write(name, "http://big.example/\n");
    if (::truncate(path.c_str(), TRowSearch::kThreadedBytes) != 0) {
        return {};
    }
    return path;
}

// Holds the search of one file on its thread until released, so that a test can act while that
// file is being searched; every other row is searched as usual. Optionally the held search fails.
class HeldSearch {
public:
    HeldSearch(TFormMain& form, std::string heldPath, std::string failure = {})
        : m_heldPath(std::move(heldPath)), m_failure(std::move(failure)) {
        form.RowSearch().SetSearch([this](ResultRow& row, ContainerReader* containers) {
            if (row.path == m_heldPath) {
                std::unique_lock lock(m_mutex);
                m_held = true;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_released; });
                if (!m_failure.empty()) {
                    throw AppError(m_failure);
                }
            }
            SearchRowMatches(row, containers);
        });
    }
    // Never leaves a thread waiting on a test that has ended.
    ~HeldSearch() {
        Release();
        while (TRowSearch::Running() > 0) {
            QTest::qWait(10);
        }
    }

    bool Held() {
        const std::lock_guard lock(m_mutex);
        return m_held;
    }
    void Release() {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::string m_heldPath;
    std::string m_failure;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

// Runs action once the held search has begun. The pass waits for that search in an event loop of
// its own, from which the action runs, as a user's input would.
void WhenHeld(HeldSearch& held, std::function<void()> action) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, &held, action] {
        if (!held.Held()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start();
}

}  // namespace

class TestRowSearch : public QObject {
    Q_OBJECT

private slots:
    void windowAnswersWhileALargeFileIsSearched_data();
    void windowAnswersWhileALargeFileIsSearched();
    void failureOnTheThreadTakesTheCourseOfAnyFailure_data();
    void failureOnTheThreadTakesTheCourseOfAnyFailure();
    void closeDuringALargeFileEndsThePassAtOnce();
};

void TestRowSearch::windowAnswersWhileALargeFileIsSearched_data() {
    QTest::addColumn<bool>("pressStop");
    QTest::newRow("pass goes on") << false;
    QTest::newRow("Stop pressed") << true;
}

void TestRowSearch::windowAnswersWhileALargeFileIsSearched() {
    QFETCH(bool, pressStop);
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const std::string pattern = HttpPattern();
    const std::string big = WriteLargeFile(fixture.Folder(), "big.txt");
    QVERIFY(!big.empty());
    const std::string small = fixture.Folder().Write("small.txt", "http://a.example/ http://b.example/");
    form.AddResultRow(big, pattern);
    form.AddResultRow(small, pattern);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    HeldSearch held(form, big);
    BoxCounter boxes;

    auto* startStop = fixture.Child<QToolButton>("btnStartStop");
    // While the file is searched the window answers: the Find dialog opens, rows come in (many
    // enough to move the list in memory), and Stop is taken.
    bool findShown = false;
    bool passWaited = false;
    std::string statusInFlight;
    std::string statusNext;
    WhenHeld(held, [&] {
        fixture.Child<QAction>("Find1")->trigger();
        findShown = form.ResultCommands().FindDialog().isVisible();
        for (int i = 0; i < 3000; ++i) {
            form.AddResultRow(small, pattern);
        }
        if (pressStop) {
            QTest::mouseClick(startStop, Qt::LeftButton);
        }
        passWaited = form.PassInProgress() && form.Running() != pressStop;
        statusInFlight = form.Model().Row(0).statusText;
        statusNext = form.Model().Row(1).statusText;
        held.Release();
    });
    QTest::mouseClick(startStop, Qt::LeftButton);
    QTRY_VERIFY(held.Held());
    QVERIFY(findShown);
    QVERIFY(passWaited);
    QCOMPARE(statusInFlight, std::string("Extracting..."));
    QCOMPARE(statusNext, std::string("Waiting..."));

    QTRY_VERIFY(!form.PassInProgress());
    QVERIFY(!form.Running());
    // The row in flight is finished either way, with the result of its own file.
    const ResultRow& first = form.Model().Row(0);
    QCOMPARE(first.statusText, std::string("Done."));
    QCOMPARE(first.countText, std::string("1"));
    QCOMPARE(std::string((*first.matches)[0]), std::string("http://big.example/"));
    // Stop ends the pass at the next row check; otherwise the rows added meanwhile are reached too.
    const std::string expected = pressStop ? "Waiting..." : "Done.";
    QCOMPARE(form.Model().Row(1).statusText, expected);
    QCOMPARE(form.Model().Row(form.Model().Size() - 1).statusText, expected);
    if (!pressStop) {
        QCOMPARE(form.Model().Row(form.Model().Size() - 1).countText, std::string("2"));
    }
    QCOMPARE(boxes.shown, 0);
}

void TestRowSearch::failureOnTheThreadTakesTheCourseOfAnyFailure_data() {
    QTest::addColumn<bool>("goOn");
    QTest::newRow("halt") << false;
    QTest::newRow("go on after read errors") << true;
}

void TestRowSearch::failureOnTheThreadTakesTheCourseOfAnyFailure() {
    QFETCH(bool, goOn);
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    if (goOn) {
        fixture.Child<QAction>("ContinueOnError1")->trigger();
    }
    const std::string pattern = HttpPattern();
    const std::string big = WriteLargeFile(fixture.Folder(), "big.txt");
    QVERIFY(!big.empty());
    form.AddResultRow(big, pattern);
    form.AddResultRow(fixture.Folder().Write("after.txt", "http://a.example/"), pattern);
    const std::string message = "Cannot read file \"" + big + "\". Input/output error";
    HeldSearch held(form, big, message);
    held.Release();
    auto* startStop = fixture.Child<QToolButton>("btnStartStop");
    if (goOn) {
        BoxCounter boxes;
        QTest::mouseClick(startStop, Qt::LeftButton);
        QTRY_VERIFY(!form.Running());
        QCOMPARE(boxes.shown, 0);
        QCOMPARE(form.Model().Row(0).statusText, "Error: " + message);
        QCOMPARE(form.Model().Row(0).failure, message);
        QVERIFY(!form.Model().Row(0).IsPending());
        QCOMPARE(form.Model().Row(1).statusText, std::string("Done."));
        return;
    }
    // Halted, as for a file that cannot be read on the window thread.
    auto seen = std::make_shared<std::vector<BoxSeen>>();
    AnswerNextBox(QMessageBox::Ok, seen);
    QTest::mouseClick(startStop, Qt::LeftButton);
    QTRY_COMPARE(seen->size(), size_t(1));
    QTRY_VERIFY(!form.PassInProgress());
    QCOMPARE(seen->front().icon, QMessageBox::Critical);
    QCOMPARE(seen->front().text, Q(message) + QStringLiteral("."));
    QCOMPARE(form.Model().Row(0).statusText, std::string("Extracting..."));
    QVERIFY(form.Model().Row(0).IsPending());
    QCOMPARE(form.Model().Row(1).statusText, std::string("Waiting..."));
    QVERIFY(form.Running());
    QVERIFY(!fixture.Child<QTimer>("TimerProcessActive")->isActive());
}

void TestRowSearch::closeDuringALargeFileEndsThePassAtOnce() {
    FormFixture fixture;
    TFormMain& form = fixture.Form();
    const std::string pattern = HttpPattern();
    const std::string big = WriteLargeFile(fixture.Folder(), "big.txt");
    QVERIFY(!big.empty());
    form.AddResultRow(big, pattern);
    form.AddResultRow(fixture.Folder().Write("after.txt", "http://a.example/"), pattern);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    HeldSearch held(form, big);
    bool visibleAfterExit = true;
    WhenHeld(held, [&] {
        fixture.Child<QAction>("Exit1")->trigger();
        visibleAfterExit = form.isVisible();
    });
    QTest::mouseClick(fixture.Child<QToolButton>("btnStartStop"), Qt::LeftButton);
    QTRY_VERIFY(held.Held());
    // The pass no longer waits for the file, which is still being searched.
    QTRY_VERIFY(!form.PassInProgress());
    QVERIFY(!visibleAfterExit);
    QCOMPARE(TRowSearch::Running(), 1);
    QVERIFY(form.Model().Row(0).IsPending());
    QCOMPARE(form.Model().Row(1).statusText, std::string("Waiting..."));
    fixture.Destroy();
    QCOMPARE(ReadAll(fixture.Folder() / "settings.ini"), std::string("LanguageFile=english.lng\r\n"));
    // The search runs out on its own and its result goes nowhere.
    held.Release();
    QTRY_COMPARE(TRowSearch::Running(), 0);
}

QTEST_MAIN(TestRowSearch)
#include "test_TRowSearch.moc"
