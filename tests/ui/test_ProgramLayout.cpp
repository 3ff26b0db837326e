// The main window in its two layouts: run from a folder that holds its language files, or installed
// with bin/ beside share/velmora/, where the settings go to the user's configuration folder.
#include <sys/stat.h>
#include <QFileDialog>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "tests/ui/UiTestSupport.h"

using namespace velmora;
using namespace velmora::testing;

// Starts TFormMain on two made-up folder trees and checks which layout it takes from the folder it
// is given, where its open dialog points and where its settings end up. In both tests the planted
// english.lng carries its own msgDone text, so the loaded message shows which file was read.
// XDG_CONFIG_HOME has to point into the temporary tree before the form is built. The settings file
// is read after form.reset(), once the form is gone, and the variable is put back last.
class TestProgramLayout : public QObject {
    Q_OBJECT

private slots:
    void installedKeepsSettingsInTheConfigurationFolder();
    void portableKeepsSettingsBesideTheExecutable();
};

namespace {

QString DialogFolder(TFormMain& form) {
    return form.findChild<QFileDialog*>(QStringLiteral("OpenDialog1"))->directory().absolutePath();
}

}  // namespace

void TestProgramLayout::installedKeepsSettingsInTheConfigurationFolder() {
    ScopedCurrentFolder current;
    // The message table is shared by the whole process, so it is emptied first; "shipped" can then
    // come from nowhere but this form's start.
    Messages() = MessageTable{};
    TempDir prefix;
    const std::string bin = prefix.MakeDir("usr/bin");
    const std::string languages = prefix.MakeDir("usr/share/velmora/lang");
    prefix.Write("usr/share/velmora/lang/english.lng", "msgDone=shipped\r\n");
    const std::string configHome = prefix / "config";
    const QByteArray previousConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(configHome));
    // Even where root could write there, nothing may be written beside the installed program.
    chmod(bin.c_str(), 0555);

    auto form = std::make_unique<TFormMain>(bin);
    QVERIFY(form->Folders().installed);
    QCOMPARE(QString::fromStdString(Messages().msgDone), QStringLiteral("shipped"));
    QCOMPARE(DialogFolder(*form), Q(languages));
    form.reset();

    QCOMPARE(ReadAll(configHome + "/velmora/settings.ini"), std::string("LanguageFile=english.lng\r\n"));
    QVERIFY(!std::filesystem::exists(bin + "/settings.ini"));
    chmod(bin.c_str(), 0755);
    // A null QByteArray means the variable was not set before, so it is removed again instead of
    // being set to an empty value.
    previousConfigHome.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", previousConfigHome);
}

void TestProgramLayout::portableKeepsSettingsBesideTheExecutable() {
    ScopedCurrentFolder current;
    // Taken after ScopedCurrentFolder has changed the folder, since the portable dialog must open
    // there and not in the program's folder.
    const QString startFolder = QDir::currentPath();
    Messages() = MessageTable{};
    TempDir folder;
    folder.Write("english.lng", "msgDone=beside\r\n");
    const QByteArray previousConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder / "config"));

    auto form = std::make_unique<TFormMain>(folder.Path());
    QVERIFY(!form->Folders().installed);
    QCOMPARE(QString::fromStdString(Messages().msgDone), QStringLiteral("beside"));
    QCOMPARE(DialogFolder(*form), startFolder);
    form.reset();

    QCOMPARE(ReadAll(folder / "settings.ini"), std::string("LanguageFile=english.lng\r\n"));
    QVERIFY(!std::filesystem::exists(folder / "config"));
    previousConfigHome.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", previousConfigHome);
}

QTEST_MAIN(TestProgramLayout)
#include "test_ProgramLayout.moc"
