// Measures the main window on Qt's offscreen platform: how long the window thread takes to queue
// the files of a New search, and how long the timer-driven pass takes over them. It drives the real
// TFormMain through its New Search dialog, as a user would, and prints one line of medians per
// folder. Not a test: bench/window.sh runs it and sets the figures beside velmora-extract's.
//
// Usage: window_bench [--runs N] [--type INDEX] FOLDER...
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/patterns.h"
#include "i18n/UnitMsgs.h"
#include "ui/MatchesWindow.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace {

struct RunFigures {
    double queueSeconds = 0;  // from OK in the dialog until the rows are in the list and laid out
    double passSeconds = 0;   // from the pass's first row until its end
    int rows = 0;
    long long matches = 0;
    int doneRows = 0;
};

// Answers the New Search dialog once it is shown: the folder as its only entry, the search type,
// then OK. The clock starts at the click.
void AnswerNewSearch(const std::string& folder, int searchType, QElapsedTimer& clock) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, folder, searchType, &clock] {
        auto* dialog = qobject_cast<TFormNewSearch*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        dialog->AddEntries({folder});
        dialog->findChild<QComboBox*>(QStringLiteral("cbSearchType"))->setCurrentIndex(searchType);
        clock.start();
        dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    poll->start();
}

RunFigures MeasureOneRun(const std::string& folder, int searchType) {
    velmora::Messages() = velmora::MessageTable{};
    QTemporaryDir executableFolder;  // settings.ini of this window goes there, not beside the program
    auto form = std::make_unique<TFormMain>(QFile::encodeName(executableFolder.path()).toStdString());
    form->show();
    QCoreApplication::processEvents();

    RunFigures figures;
    QElapsedTimer queueClock;
    AnswerNewSearch(folder, searchType, queueClock);
    form->btnNewSearchClick();
    // Layout and painting of the new rows are deferred to the event loop; they count as queueing.
    QCoreApplication::processEvents();
    figures.queueSeconds = static_cast<double>(queueClock.nsecsElapsed()) / 1e9;

    // The pass marks its first row before anything else it does per row: that change starts the clock.
    QElapsedTimer passClock;
    TResultModel& model = form->Model();
    const QMetaObject::Connection started = QObject::connect(&model, &QAbstractItemModel::dataChanged, [&passClock] {
        if (!passClock.isValid()) {
            passClock.start();
        }
    });
    while (form->Running()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    figures.passSeconds = static_cast<double>(passClock.nsecsElapsed()) / 1e9;
    QObject::disconnect(started);

    figures.rows = model.Size();
    for (const velmora::ResultRow& row : model.Rows()) {
        if (row.matches) {
            ++figures.doneRows;
            figures.matches += static_cast<long long>(row.matches->Size());
        }
    }
    form.reset();
    QCoreApplication::processEvents();
    return figures;
}

// How late the Find dialog opens when it is asked for while one large file is searched: the request
// comes kAskAfterMs after the pass marked the file, as a user's Ctrl+F would; the figure is how much
// later than that the dialog is shown. Also whether the file was still being searched then, without
// which the figure says nothing.
// A fresh main window, shown, whose only row is file under the default search type, not yet searched.
std::unique_ptr<TFormMain> ShownWithRow(const QTemporaryDir& executableFolder, const std::string& file) {
    velmora::Messages() = velmora::MessageTable{};
    auto form = std::make_unique<TFormMain>(QFile::encodeName(executableFolder.path()).toStdString());
    form->show();
    QCoreApplication::processEvents();
    velmora::BuildLinkPatterns();
    form->AddResultRow(file, velmora::PatternForSearchType(velmora::DefaultSearchType, ""));
    return form;
}

struct FindFigures {
    double lateSeconds = 0;
    bool duringSearch = false;
};

FindFigures MeasureFindDuring(const std::string& file) {
    constexpr qint64 kAskAfterMs = 200;
    QTemporaryDir executableFolder;
    auto form = ShownWithRow(executableFolder, file);

    FindFigures figures;
    QElapsedTimer sinceMarked;
    TFormMain* window = form.get();
    QObject::connect(&form->Model(), &QAbstractItemModel::dataChanged, window, [&, window] {
        if (sinceMarked.isValid() || window->Model().Row(0).statusText != velmora::Messages().msgExtracting) {
            return;
        }
        sinceMarked.start();
        QTimer::singleShot(kAskAfterMs, window, [&, window] {
            const qint64 askedNs = kAskAfterMs * 1'000'000;
            const qint64 firedNs = sinceMarked.nsecsElapsed();
            window->findChild<QAction*>(QStringLiteral("Find1"))->trigger();
            figures.lateSeconds = static_cast<double>(firedNs - askedNs + (sinceMarked.nsecsElapsed() - firedNs)) / 1e9;
            figures.duringSearch = window->Model().Row(0).IsPending();
        });
    });
    form->btnStartStopClick();
    while (form->Running()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    form.reset();
    QCoreApplication::processEvents();
    return figures;
}

// How long the matches window takes from Enter on a searched row to its first screen painted: the
// file is searched first, then the row is opened and the window rendered, as its first show does.
double MeasureMatchesScreen(const std::string& file) {
    QTemporaryDir executableFolder;
    auto form = ShownWithRow(executableFolder, file);
    form->btnStartStopClick();
    while (form->Running()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QElapsedTimer clock;
    clock.start();
    form->lvResultsOpenRow(0);
    form->MatchesForm()->grab();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    form.reset();
    QCoreApplication::processEvents();
    return seconds;
}

int Usage() {
    std::fputs(
        "usage: window_bench [--runs N] [--type INDEX] FOLDER...\n"
        "       window_bench [--runs N] --find-during FILE\n"
        "       window_bench [--runs N] --matches-screen FILE\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QApplication> application = bench::StartApplication(argc, argv);
    int runs = 5;
    int searchType = velmora::DefaultSearchType;
    std::vector<std::string> folders;
    std::string findDuring;
    std::string matchesScreen;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--find-during" && i + 1 < argc) {
            findDuring = argv[++i];
        } else if (argument == "--matches-screen" && i + 1 < argc) {
            matchesScreen = argv[++i];
        } else if ((argument == "--runs" || argument == "--type") && i + 1 < argc) {
            (argument == "--runs" ? runs : searchType) = std::atoi(argv[++i]);
        } else if (!argument.empty() && argument[0] != '-') {
            folders.push_back(argument);
        } else {
            return Usage();
        }
    }
    if (!matchesScreen.empty() && runs >= 1) {
        // One line: the file and the median seconds from opening its row to the first screen.
        std::vector<double> seconds;
        for (int run = 0; run < runs; ++run) {
            seconds.push_back(MeasureMatchesScreen(matchesScreen));
        }
        std::printf("%s %.3f\n", matchesScreen.c_str(), bench::Median(seconds));
        return 0;
    }
    if (!findDuring.empty() && runs >= 1) {
        // One line: the file, the median of how late the Find dialog opened, and in how many runs
        // the file was still being searched when it was asked for.
        std::vector<double> late;
        int during = 0;
        for (int run = 0; run < runs; ++run) {
            const FindFigures figures = MeasureFindDuring(findDuring);
            late.push_back(figures.lateSeconds);
            during += figures.duringSearch ? 1 : 0;
        }
        std::printf("%s %.3f %d\n", findDuring.c_str(), bench::Median(late), during);
        return 0;
    }
    if (folders.empty() || runs < 1 || searchType < 0 || searchType >= velmora::SearchTypeCount) {
        return Usage();
    }

    // One line per folder: folder, rows, matches, median queue seconds, median pass seconds.
    for (const std::string& folder : folders) {
        std::vector<double> queue;
        std::vector<double> pass;
        RunFigures last;
        for (int run = 0; run < runs; ++run) {
            last = MeasureOneRun(folder, searchType);
            if (last.doneRows != last.rows) {
                std::fprintf(stderr, "window_bench: %d of %d rows of %s were not searched\n", last.rows - last.doneRows,
                             last.rows, folder.c_str());
                return 1;
            }
            queue.push_back(last.queueSeconds);
            pass.push_back(last.passSeconds);
        }
        std::printf("%s %d %lld %.3f %.3f\n", folder.c_str(), last.rows, last.matches, bench::Median(queue),
                    bench::Median(pass));
    }
    return 0;
}
