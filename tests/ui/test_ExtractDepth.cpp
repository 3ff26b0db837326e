// The Extract depth of the New Search dialog through the real widgets: what the field's text counts
// as at OK, and a search at depth 1 whose archive members become rows and are searched.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "tests/core/ArchiveFixtures.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Unit2.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

// Types depthText into the dialog's Extract depth field and confirms the dialog with OK.
void RunNewSearch(FormFixture& fixture, const std::vector<std::string>& entries, const QString& depthText) {
    // The entries go straight into the dialog object before it is shown, so only the depth has to
    // be typed. The handler must be set before the click on New Search: the dialog runs its own
    // event loop inside that click, and nothing after it would run until the dialog closes.
    fixture->NewSearchForm()->AddEntries(entries);
    WhenModalOpens<TFormNewSearch>([depthText](TFormNewSearch* dialog) {
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("edExtractDepth"));
        // Key clicks insert into what the field already holds, so it is emptied first. With an
        // empty depthText nothing is typed and OK sees an empty field.
        field->clear();
        QTest::keyClicks(field, depthText);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    QTest::mouseClick(fixture.Child<QToolButton>("btnNewSearch"), Qt::LeftButton);
}

// Copies the row's match views into owned strings, in order and with duplicates, so that they
// compare with a plain vector. The row's matches pointer must be set, since it is dereferenced
// unchecked.
std::vector<std::string> MatchTexts(const ResultRow& row) {
    std::vector<std::string> texts;
    for (const std::string_view match : *row.matches) {
        texts.emplace_back(match);
    }
    return texts;
}

// The model's rows are those expected, in order, each "Done." with its matches.
void ExpectDoneRows(FormFixture& fixture,
                    const std::vector<std::pair<std::string, std::vector<std::string>>>& expected) {
    // The size comes first because a failed QCOMPARE returns from this function, before the loop
    // could ask the model for a row it does not have.
    QCOMPARE(fixture->Model().Size(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const ResultRow& row = fixture->Model().Row(static_cast<int>(i));
        QCOMPARE(row.path, expected[i].first);
        QCOMPARE(row.statusText, std::string("Done."));
        QCOMPARE(MatchTexts(row), expected[i].second);
    }
}

}  // namespace

// Qt Test runs the private slots in the order declared, and calls fieldTextAtOk once for each row
// of its _data slot. Each run makes its own window, so no depth or result row carries over.
class TestExtractDepth : public QObject {
    Q_OBJECT

private slots:
    void fieldTextAtOk_data();
    void fieldTextAtOk();
    void membersBecomeRowsAndAreSearched();
    void mailboxInAnArchiveOpensAtTheNextLevel();
};

// The column shown is what the field must read after OK: an accepted number without leading zeros,
// or 0 for text that does not count. So "007" becomes 7, while 101, one past the highest accepted
// value, becomes 0 and is not cut down to 100.
void TestExtractDepth::fieldTextAtOk_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one") << "1" << 1 << "1";
    QTest::newRow("hundred") << "100" << 100 << "100";
    QTest::newRow("leading zeros") << "007" << 7 << "7";
    QTest::newRow("past the range") << "101" << 0 << "0";
    QTest::newRow("negative") << "-1" << 0 << "0";
    QTest::newRow("blank before") << " 2" << 0 << "0";
    QTest::newRow("letters") << "two" << 0 << "0";
    QTest::newRow("empty") << "" << 0 << "0";
    // Twenty nines exceed even an unsigned 64-bit integer, so this row checks that overflow ends
    // at 0 and not at some wrapped number.
    QTest::newRow("huge") << "99999999999999999999" << 0 << "0";
}

void TestExtractDepth::fieldTextAtOk() {
    QFETCH(QString, typed);
    QFETCH(int, depth);
    QFETCH(QString, shown);
    FormFixture fixture;
    const std::string zip = fixture.Folder().Write("a.zip", MakeContainer(Kind::Zip, {{"m.txt", LinkText("m")}}));
    RunNewSearch(fixture, {zip}, typed);
    TFormNewSearch* dialog = fixture->NewSearchForm();
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("edExtractDepth"))->text(), shown);
    QCOMPARE(dialog->ExtractDepth(), depth);
    // Read without waiting, because the row is already in the model when the click on New Search
    // returns. Its path shows the depth at work: at 0 the archive itself is the row, at 1 or more
    // its member is, named after "!/".
    QCOMPARE(fixture->Model().Size(), 1);
    QCOMPARE(fixture->Model().Row(0).extractDepth, depth);
    QCOMPARE(fixture->Model().Row(0).path, depth == 0 ? zip : zip + "!/m.txt");
    // Lets the search end before the fixture destroys the window and its folder.
    QTRY_VERIFY(!fixture->Running());
}

void TestExtractDepth::membersBecomeRowsAndAreSearched() {
    FormFixture fixture;
    const TempDir& dir = fixture.Folder();
    const std::string plain = dir.Write("plain.txt", LinkText("plain"));
    // A .docx counts as an archive here, and its two members become two rows. The four entries
    // therefore give 1 + 2 + 1 + 1 = 5 rows, with members standing where their archive stood in
    // the list.
    const std::string zip =
        dir.Write("doc.docx", MakeContainer(Kind::Zip, {{"word/document.xml", LinkText("doc") + LinkText("more")},
                                                        {"word/_rels/links.xml", LinkText("rel")}}));
    const std::string tgz =
        dir.Write("backup.tgz", MakeContainer(Kind::TarGz, {{"site/index.html", LinkText("site")}}));
    const std::string wide = dir.Write("wide.txt", Utf16("http://wide.example/", true));
    RunNewSearch(fixture, {plain, zip, tgz, wide}, QStringLiteral("1"));
    QTRY_VERIFY(!fixture->Running());
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {plain, {"http://plain.example/"}},
        {zip + "!/word/document.xml", {"http://doc.example/", "http://more.example/"}},
        {zip + "!/word/_rels/links.xml", {"http://rel.example/"}},
        {tgz + "!/site/index.html", {"http://site.example/"}},
        {wide, {"http://wide.example/"}},
    };
    ExpectDoneRows(fixture, expected);
    // A drop takes the depth the dialog holds.
    fixture->WMDropFiles({tgz});
    QTRY_VERIFY(!fixture->Running());
    // The drop adds to the earlier results and does not replace them: five rows become six, and
    // the new one has index 5. At depth 0 its path would be the archive's own.
    QCOMPARE(fixture->Model().Size(), static_cast<int>(expected.size()) + 1);
    QCOMPARE(fixture->Model().Row(static_cast<int>(expected.size())).path, tgz + "!/site/index.html");
    QCOMPARE(fixture->Model().Row(static_cast<int>(expected.size())).countText, std::string("1"));
}

// Depth 1 would stop at box.mbox as one file. The second level splits it at the "From " lines into
// messages numbered from 1, so each link must turn up under its own message. Tar and gzip together
// use up one level, not two.
void TestExtractDepth::mailboxInAnArchiveOpensAtTheNextLevel() {
    FormFixture fixture;
    const std::string box = "From a@example.org Mon Jan  1 00:00:00 2024\nFrom: a@example.org\nDate: x\n\n" +
                            LinkText("first") + "\nFrom b@example.org Mon Jan  1 00:00:00 2024\nFrom: b@example.org\n" +
                            "Date: x\n\n" + LinkText("second");
    const std::string tgz = fixture.Folder().Write("mail.tgz", MakeContainer(Kind::TarGz, {{"box.mbox", box}}));
    RunNewSearch(fixture, {tgz}, QStringLiteral("2"));
    QTRY_VERIFY(!fixture->Running());
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {tgz + "!/box.mbox!/1", {"http://first.example/"}},
        {tgz + "!/box.mbox!/2", {"http://second.example/"}},
    };
    ExpectDoneRows(fixture, expected);
}

// The class has Q_OBJECT in a .cpp file, so the generated .moc must be included here, after the
// class definition.
QTEST_MAIN(TestExtractDepth)
#include "test_ExtractDepth.moc"
