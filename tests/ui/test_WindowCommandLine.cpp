// The window program's command line: what is answered without a window, what is a path, what is
// refused.
#include <QTest>

#include "ui/WindowCommandLine.h"

using velmora::WindowCommandLine;

// Lets the enum be stored in a data column and fetched back by type.
Q_DECLARE_METATYPE(WindowCommandLine::Action)

class TestWindowCommandLine : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TestWindowCommandLine::parse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<WindowCommandLine::Action>("action");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("error");
    using Action = WindowCommandLine::Action;
    QTest::newRow("nothing") << QStringList{} << Action::Run << QStringList{} << QString();
    // A lone "-" counts as a path, not as an option.
    QTest::newRow("paths") << QStringList{"a.txt", "/srv/site", "-"} << Action::Run
                           << QStringList{"a.txt", "/srv/site", "-"} << QString();
    QTest::newRow("help") << QStringList{"a.txt", "--help"} << Action::Help << QStringList{} << QString();
    QTest::newRow("-h") << QStringList{"-h"} << Action::Help << QStringList{} << QString();
    QTest::newRow("version") << QStringList{"--version", "a"} << Action::Version << QStringList{} << QString();
    // Two unknown options are given, and the error names the first, "--foo"; the path before it is
    // kept.
    QTest::newRow("unknown option") << QStringList{"a", "--foo", "-x"} << Action::UsageError << QStringList{"a"}
                                    << QStringLiteral("unknown option \"--foo\"");
    // Help wins over the earlier unknown option, so the error must be empty too.
    QTest::newRow("help after an unknown option")
        << QStringList{"--foo", "--help"} << Action::Help << QStringList{} << QString();
    // Only the first "--" is consumed; the second comes after the options have ended and is a path
    // like the rest.
    QTest::newRow("-- ends the options") << QStringList{"--", "--help", "-x", "--"} << Action::Run
                                         << QStringList{"--help", "-x", "--"} << QString();
    QTest::newRow("empty argument") << QStringList{""} << Action::Run << QStringList{""} << QString();
}

void TestWindowCommandLine::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(WindowCommandLine::Action, action);
    QFETCH(QStringList, paths);
    QFETCH(QString, error);
    // Element 0 takes the program name's place in argv, and the expected paths never include it.
    std::vector<std::string> storage{"velmora"};
    for (const QString& argument : arguments) {
        storage.push_back(argument.toStdString());
    }
    // Pointers are collected in a second loop, once storage has stopped growing: a push_back that
    // reallocates would leave earlier c_str() pointers dangling.
    std::vector<const char*> argv;
    for (const std::string& argument : storage) {
        argv.push_back(argument.c_str());
    }
    const WindowCommandLine line = velmora::ParseWindowCommandLine(static_cast<int>(argv.size()), argv.data());
    QCOMPARE(line.action, action);
    QStringList found;
    for (const std::string& path : line.paths) {
        found.append(QString::fromStdString(path));
    }
    // For Help and Version the paths are not compared, so the empty lists in those rows assert
    // nothing: "a.txt --help" passes whether or not a.txt was collected.
    if (action == WindowCommandLine::Action::Run || action == WindowCommandLine::Action::UsageError) {
        QCOMPARE(found, paths);
    }
    // Checked for every action, so each row other than the usage error also requires an empty
    // error.
    QCOMPARE(QString::fromStdString(line.error), error);
}

QTEST_APPLESS_MAIN(TestWindowCommandLine)
#include "test_WindowCommandLine.moc"
