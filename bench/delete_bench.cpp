// Measures Delete in the main window on Qt's offscreen platform: the real TFormMain's list filled with
// searched rows, every other row selected (the even rows selected through the selection model, then
// Invert selection as the user would, timed as well), and Delete with its confirmation answered OK. The clock runs
// from the OK click until Delete has returned and the window has handled what it queued (layout,
// painting). Not a test: bench/delete.sh runs it and checks the figures against the target.
//
// Usage: delete_bench [--runs N] ROWS...
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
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
#include "i18n/UnitMsgs.h"
#include "ui/TResultModel.h"
#include "ui/TResultView.h"
#include "ui/Unit1.h"

namespace {

// Rows as a pass leaves them, each with a small match list for the deletion handler to release.
std::vector<velmora::ResultRow> SearchedRows(int count) {
    std::vector<velmora::ResultRow> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        velmora::ResultRow row = velmora::NewResultRow("/data/files/file" + std::to_string(i) + ".html", "http://");
        row.matches.emplace();
        row.matches->Append("http://host" + std::to_string(i) + ".example/");
        row.matches->Append("http://other.example/page");
        row.countText = "2";
        row.elapsedText = "00:00:00:01";
        row.statusText = velmora::Messages().msgDone;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Clicks OK in the next message box, starting clock at the click.
void AcceptNextBox(QElapsedTimer& clock) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, &clock] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        clock.start();
        box->button(QMessageBox::Ok)->click();
    });
    poll->start();
}

struct RunFigures {
    double invertSeconds = 0;  // Invert selection on the even rows, until the window has handled it
    double deleteSeconds = 0;  // from the OK click until Delete has returned and the window handled it
    bool evenRowsLeft = false;
};

RunFigures MeasureOneRun(int count) {
    RunFigures figures;
    velmora::Messages() = velmora::MessageTable{};
    QTemporaryDir executableFolder;  // settings.ini of this window goes there, not beside the program
    auto form = std::make_unique<TFormMain>(QFile::encodeName(executableFolder.path()).toStdString());
    form->show();
    TResultModel& model = form->Model();
    model.AppendRows(SearchedRows(count));
    QItemSelectionModel& selection = *form->ResultList()->selectionModel();
    QItemSelection even;
    for (int row = 0; row < count; row += 2) {
        even.select(model.index(row, 0), model.index(row, TResultModel::ColumnCount - 1));
    }
    selection.select(even, QItemSelectionModel::Select);
    selection.setCurrentIndex(model.index(count / 2, 0), QItemSelectionModel::NoUpdate);
    QCoreApplication::processEvents();
    QElapsedTimer invertClock;
    invertClock.start();
    form->findChild<QAction*>(QStringLiteral("Invertselection1"))->trigger();
    QCoreApplication::processEvents();
    figures.invertSeconds = static_cast<double>(invertClock.nsecsElapsed()) / 1e9;
    form->ResultList()->scrollTo(model.index(count / 2, 0));
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    AcceptNextBox(clock);
    form->findChild<QAction*>(QStringLiteral("Delete1"))->trigger();
    QCoreApplication::processEvents();
    figures.deleteSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

    figures.evenRowsLeft = model.Size() == (count + 1) / 2 && !selection.hasSelection();
    for (int row = 0; figures.evenRowsLeft && row < model.Size(); ++row) {
        figures.evenRowsLeft = model.Row(row).path == "/data/files/file" + std::to_string(2 * row) + ".html";
    }
    form.reset();
    QCoreApplication::processEvents();
    return figures;
}

int Usage() {
    std::fputs("usage: delete_bench [--runs N] ROWS...\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QApplication> application = bench::StartApplication(argc, argv);
    int runs = 3;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (!argument.empty() && argument[0] != '-') {
            counts.push_back(std::atoi(argument.c_str()));
        } else {
            return Usage();
        }
    }
    if (counts.empty() || runs < 1 || std::any_of(counts.begin(), counts.end(), [](int n) { return n < 2; })) {
        return Usage();
    }

    // One line per row count: rows, rows deleted, median seconds of Invert selection and of Delete.
    for (const int count : counts) {
        std::vector<double> invert;
        std::vector<double> remove;
        for (int run = 0; run < runs; ++run) {
            const RunFigures figures = MeasureOneRun(count);
            if (!figures.evenRowsLeft) {
                std::fprintf(stderr, "delete_bench: Delete on %d rows did not leave exactly the even rows\n", count);
                return 1;
            }
            invert.push_back(figures.invertSeconds);
            remove.push_back(figures.deleteSeconds);
        }
        std::printf("%d %d %.3f %.3f\n", count, count / 2, bench::Median(invert), bench::Median(remove));
        std::fflush(stdout);
    }
    return 0;
}
