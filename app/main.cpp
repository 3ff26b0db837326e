// The window program: sets the application title, creates the main window (which creates the New
// Search dialog after its own start-up) and runs the event loop. Arguments are ignored.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <clocale>

#include "ui/ErrorGuard.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Letter case in searches follows the user's locale.
    std::setlocale(LC_CTYPE, "");
    QApplication::setApplicationDisplayName(
        QString::fromUtf8(velmora::ApplicationTitle.data(), static_cast<qsizetype>(velmora::ApplicationTitle.size())));

    TFormMain formMain(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    formMain.show();
    return QApplication::exec();
}
