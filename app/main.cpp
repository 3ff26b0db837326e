// The window program: loads Qt's own translations, creates the main window (which takes the
// application title and creates the New Search dialog after its own start-up) and runs the event
// loop. Arguments are ignored.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <clocale>

#include "ui/DialogSupport.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Letter case in searches follows the user's locale.
    std::setlocale(LC_CTYPE, "");
    // Qt's own texts in the system's language, until a language file names another. No application
    // display name is set: Qt would append it to every window and box title.
    velmora::InstallQtTranslations(QString());

    TFormMain formMain(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    formMain.show();
    return QApplication::exec();
}
