// The window program: loads Qt's own translations, creates the main window (which takes the
// application title and creates the New Search dialog after its own start-up) and runs the event
// loop. The paths on the command line (what a file manager's "Open with" passes) are queued after
// start-up as if they had been dropped on the window.
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "fileio/AppError.h"
#include "fileio/Paths.h"
#include "i18n/Settings.h"
#include "ui/DialogSupport.h"
#include "ui/ErrorGuard.h"
#include "ui/TRowSearch.h"
#include "ui/Unit1.h"
#include "ui/WindowCommandLine.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void WriteSignalByte(int signalNumber) {
    const int savedErrno = errno;  // the interrupted code may be about to read it
    const auto byte = static_cast<char>(signalNumber);
    // Nothing can be done about a failed write inside a signal handler.
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// Ends the program for a signal: the settings are written as at every orderly end, a failure to
// write them goes to standard error (no box: no one may be there to close it), and the program ends
// at once, whatever box or search is under way: with status 0 when all went well, 1 otherwise. A
// second signal while the settings are written ends it at once.
[[noreturn]] void EndForSignal(const TFormMain& formMain, int signalNumber) {
    signal(signalNumber, SIG_DFL);
    int status = 0;
    try {
        velmora::SaveSettings(formMain.SettingsList(), formMain.Folders().settingsFolder);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velmora: %s\n", error.what());
        status = 1;
    }
    std::fflush(stderr);
    std::_Exit(status);
}

// SIGTERM (a session that logs out), SIGINT (Ctrl+C in the terminal) and SIGHUP (its terminal
// closed) end the program through the event loop, where the settings can be written safely.
void EndOnTermination(TFormMain& formMain) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &formMain);
    QObject::connect(notifier, &QSocketNotifier::activated, &formMain, [&formMain] {
        char byte = 0;
        if (read(g_signalPipe[0], &byte, 1) == 1) {
            EndForSignal(formMain, static_cast<unsigned char>(byte));
        }
    });
    struct sigaction action {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current {};
        // A signal the program was started to ignore (nohup) stays ignored.
        if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaction(signalNumber, &action, nullptr);
        }
    }
}

// Paths as raw bytes, made absolute as a drop hands them over.
std::vector<std::string> FullPaths(const std::vector<std::string>& arguments) {
    std::vector<std::string> paths;
    for (const std::string& argument : arguments) {
        paths.push_back(velmora::FullPath(argument));
    }
    return paths;
}

// Answers --help and --version, and refuses an unknown option; -1 when the window is to run.
int AnswerCommandLine(const velmora::WindowCommandLine& line) {
    switch (line.action) {
        case velmora::WindowCommandLine::Action::Help:
            std::fputs(velmora::WindowUsage().c_str(), stdout);
            return 0;
        case velmora::WindowCommandLine::Action::Version:
            std::fputs("velmora " VELMORA_VERSION "\n", stdout);
            return 0;
        case velmora::WindowCommandLine::Action::UsageError:
            std::fprintf(stderr, "velmora: %s\nTry 'velmora --help' for more information.\n", line.error.c_str());
            return 2;
        case velmora::WindowCommandLine::Action::Run:
            break;
    }
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // --help and --version need no display: they are answered before Qt looks for one.
    if (const velmora::WindowCommandLine early = velmora::ParseWindowCommandLine(argc, argv);
        early.action == velmora::WindowCommandLine::Action::Help ||
        early.action == velmora::WindowCommandLine::Action::Version) {
        return AnswerCommandLine(early);
    }
    QApplication application(argc, argv);
    // Qt has taken its own options out of argv; what is left are paths, or options unknown here.
    const velmora::WindowCommandLine line = velmora::ParseWindowCommandLine(argc, argv);
    if (const int status = AnswerCommandLine(line); status >= 0) {
        return status;
    }
    // Letter case in searches follows the user's locale.
    std::setlocale(LC_CTYPE, "");
    // No application display name is set: Qt would append it to every window and box title.
    velmora::InstallQtTranslations(QString());
    // The menu entry's name, so that the desktop shows the entry's icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.velmora.Velmora"));
    // The program's icon for every window, also a box that has no owner.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/velmora.svg")));
    velmora::KeepDialogsPlain();

    int status = 0;
    {
        TFormMain formMain(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
        EndOnTermination(formMain);
        formMain.show();

        const std::vector<std::string> paths = FullPaths(line.paths);
        if (!paths.empty()) {
            // Once the event loop runs, so that the window is up when a summary box shows.
            QTimer::singleShot(0, &formMain,
                               [&formMain, paths] { formMain.Guarded([&] { formMain.WMDropFiles(paths); }); });
        }
        status = QApplication::exec();
    }
    // The window is gone and the settings are written. A large file that was being searched when
    // the window closed is not waited for: its search runs on, on a thread of its own, and the
    // static destructors must not run under it.
    if (TRowSearch::Running() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
