// PDF files, e-mail messages, mailboxes and web archives at an extract depth, over documents that
// tests/fixtures/make_documents.py writes with Debian's tools (cairo, ghostscript, Python's email).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "SearchedRows.h"
#include "TempDir.h"
#include "core/DocumentKind.h"
#include "core/Mailbox.h"
#include "core/MimeNesting.h"
#include "core/containers.h"
#include "core/extraction.h"
#include "core/patterns.h"
#include "fileio/AppError.h"
#include "fileio/ByteSource.h"

namespace velmora {
namespace {

using testing::ListRows;
using testing::Searched;
using testing::SearchRow;
using testing::TempDir;

// The fixtures, written once for all tests of this program.
class Documents : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        const std::string command =
            "/usr/bin/python3 " VELMORA_SOURCE_DIR "/tests/fixtures/make_documents.py " + s_dir->Path();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        BuildLinkPatterns();
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    static std::string Fixture(const std::string& name) { return *s_dir / name; }

    // Lists the fixture's rows at depth and searches them in order with one reader, as a pass does.
    static std::vector<Searched> SearchAtDepth(const std::string& name, int depth, const ContainerLimits& limits = {}) {
        return testing::SearchAtDepth(Fixture(name), depth, limits);
    }

    static inline TempDir* s_dir = nullptr;
};

const std::vector<std::string> kPdfLinks = {"http://drawn.example/page", "http://annotated.example/target",
                                            "http://second.example/"};

TEST_F(Documents, PdfIsItsTextPageByPageWithItsLinkAnnotations) {
    // A PDF file keeps its caption, like a compressed file; one whose owner alone set a password opens.
    for (const char* name : {"doc.bin", "owner.bin"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SearchAtDepth(name, 1), (std::vector<Searched>{{Fixture(name), kPdfLinks, ""}}));
    }
    // At depth 0 its compressed streams hide the drawn text.
    const std::vector<Searched> raw = SearchAtDepth("doc.bin", 0);
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(std::count(raw[0].matches.begin(), raw[0].matches.end(), "http://drawn.example/page"), 0);
}

TEST_F(Documents, UnreadablePdfIsAnErrorRowNamingTheCause) {
    struct Case {
        const char* name;
        const char* reason;
    };
    for (const Case& test : {Case{"locked.bin", "needs a password"}, Case{"cut-pdf.bin", "damaged"}}) {
        SCOPED_TRACE(test.name);
        const std::vector<Searched> rows = SearchAtDepth(test.name, 1);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].caption, Fixture(test.name));
        EXPECT_NE(rows[0].error.find(Fixture(test.name)), std::string::npos) << rows[0].error;
        EXPECT_NE(rows[0].error.find(test.reason), std::string::npos) << rows[0].error;
    }
}

TEST_F(Documents, PdfReaderThatFailsCostsItsRowAlone) {
    // The reader program is looked for first beside the program that searches: one there that
    // fails on a file stands for a PDF file that makes the library crash.
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string reader = std::filesystem::path(self).parent_path() / "velmora-pdf-reader";
    ASSERT_FALSE(std::filesystem::exists(reader));
    {
        std::ofstream script(reader);
        script << "#!/bin/sh\nprintf 'Tpartial http://partial.example/ '\nkill -SEGV $$\n";
    }
    std::filesystem::permissions(reader, std::filesystem::perms::owner_all);
    const std::vector<Searched> rows = SearchAtDepth("doc.bin", 1);
    std::filesystem::remove(reader);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].error.find("It made the PDF reader fail (signal 11)"), std::string::npos) << rows[0].error;
    // The next file is read by a new program.
    EXPECT_EQ(SearchAtDepth("doc.bin", 1), (std::vector<Searched>{{Fixture("doc.bin"), kPdfLinks, ""}}));
}

const std::string kQuotedLink = "http://quoted.example/" + std::string(90, 'a') + "/end";

TEST_F(Documents, MessageIsItsDecodedTextWithARowPerAttachment) {
    const std::string mail = Fixture("mail.bin");
    // The subject's encoded word is decoded, the soft line break joins the link, base64 is undone.
    EXPECT_EQ(
        SearchAtDepth("mail.bin", 1),
        (std::vector<Searched>{{mail, {"http://subject.example/", kQuotedLink, "http://base64.example/html/page"}, ""},
                               {mail + "!/notes.txt", {"http://attachment.example/file"}, ""},
                               {mail + "!/part-2", {"http://unnamed.example/"}, ""}}));
    // Depth 0 reads the bytes as they are: the link is cut at the soft line break.
    const std::vector<Searched> raw = SearchAtDepth("mail.bin", 0);
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(std::count(raw[0].matches.begin(), raw[0].matches.end(), kQuotedLink), 0);
}

TEST_F(Documents, TextPartIsConvertedFromItsCharsetToUtf8) {
    // "Café crème" in ISO 8859-1: the search's text, and so its matches, are UTF-8.
    ContainerReader reader;
    ResultRow row = NewResultRow(Fixture("latin.bin"), PatternForSearchType(12, "Caf\xc3\xa9 cr\xc3\xa8me"));
    row.extractDepth = 1;
    EXPECT_EQ(SearchRow(row, reader), (Searched{Fixture("latin.bin"), {"Caf\xc3\xa9 cr\xc3\xa8me"}, ""}));
    row.extractDepth = 0;
    EXPECT_EQ(SearchRow(row, reader), (Searched{Fixture("latin.bin"), {}, ""}));
}

TEST_F(Documents, AttachmentsOpenWithOneMoreLevel) {
    const std::string mail = Fixture("nested-mail.bin");
    const std::vector<Searched> atOne = SearchAtDepth("nested-mail.bin", 1);
    ASSERT_EQ(atOne.size(), 6u) << ::testing::PrintToString(atOne);
    EXPECT_EQ(atOne[3], (Searched{mail + "!/packed.gz", {}, ""}));
    EXPECT_EQ(atOne[5].caption, mail + "!/site.zip");
    // One more level decompresses, reads a PDF file as its text and lists an archive's files.
    const std::vector<Searched> atTwo = SearchAtDepth("nested-mail.bin", 2);
    ASSERT_EQ(atTwo.size(), 7u) << ::testing::PrintToString(atTwo);
    EXPECT_EQ(atTwo[3], (Searched{mail + "!/packed.gz", {"http://packed.example/"}, ""}));
    EXPECT_EQ(atTwo[4], (Searched{mail + "!/doc.pdf", kPdfLinks, ""}));
    EXPECT_EQ(atTwo[5], (Searched{mail + "!/site.zip!/a.txt", {"http://zipped-a.example/"}, ""}));
    EXPECT_EQ(atTwo[6], (Searched{mail + "!/site.zip!/sub/b.txt", {"http://zipped-b.example/"}, ""}));
}

TEST_F(Documents, MessageRowHoldsAllItsTextWhereverItLies) {
    struct Case {
        const char* name;
        const char* text;        // the link in the message's own row
        const char* attachment;  // the name and link of its one attachment
        const char* attached;
    };
    const std::vector<Case> cases = {
        // A text part after an attachment.
        {"text-after-attachment.bin", "http://after.example/", "first.bin", "http://first.example/"},
        // Two thousand nested multiparts: the parts before them are read as ever, the rest as bytes.
        {"deep-mail.bin", "http://deepest.example/", "early.txt", "http://early.example/"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string mail = Fixture(test.name);
        EXPECT_EQ(
            SearchAtDepth(test.name, 1),
            (std::vector<Searched>{{mail, {test.text}, ""}, {mail + "!/" + test.attachment, {test.attached}, ""}}));
    }
}

TEST(MimeNesting, DeepestPartsAreFoundFromTheBoundaries) {
    const auto nested = [](size_t depth, std::string_view declare = "boundary=\"b%\"") {
        std::string text = "Subject: x\n";
        for (size_t level = 0; level < depth; ++level) {
            std::string line(declare);
            line.replace(line.find('%'), 1, std::to_string(level));
            text += "Content-Type: multipart/mixed; " + line + "\n\n--b" + std::to_string(level) + "\n";
        }
        return text + "Content-Type: text/plain\n\nbody\n";
    };
    // The offset of the line that declares the boundary past the limit.
    const auto lineOf = [&](size_t depth, size_t level) {
        return nested(depth).find("Content-Type: multipart/mixed; boundary=\"b" + std::to_string(level) + "\"");
    };
    // Parts closed one after another never nest deeper than one.
    std::string siblings = "Subject: x\n";
    for (int part = 0; part < 300; ++part) {
        siblings += "Content-Type: multipart/alternative; boundary=s" + std::to_string(part) + "\n\n--s" +
                    std::to_string(part) + "\n\ntext\n--s" + std::to_string(part) + "--\r\n";
    }
    // An outer delimiter ends the parts opened inside it.
    std::string reopened = "Subject: x\nContent-Type: multipart/mixed; boundary=outer\n\n--outer\n";
    for (int part = 0; part < 300; ++part) {
        reopened += "Content-Type: multipart/mixed; boundary=i" + std::to_string(part) + "\n\n--i" +
                    std::to_string(part) + "\n\n--outer\n";
    }
    // Forwarded messages nest in one another until a delimiter of a part around them.
    const std::string forwardedLine = "Content-Type: message/rfc822\n\nFrom: a@example.org\n";
    std::string forwarded = "Subject: x\n";
    for (int level = 0; level < 9; ++level) {
        forwarded += forwardedLine;
    }
    std::string digest = "Subject: x\nContent-Type: multipart/digest; boundary=d\n\n";
    for (int part = 0; part < 300; ++part) {
        digest += "--d\n" + forwardedLine + "\nbody\n";
    }
    struct Case {
        std::string name;
        std::string message;
        size_t mostDepth;
        size_t start;
    };
    const std::vector<Case> cases = {
        {"forwarded, nested", forwarded, 4, std::string("Subject: x\n").size() + 4 * forwardedLine.size()},
        {"forwarded, one after another", digest, 2, std::string::npos},
        {"shallow", nested(3), 100, std::string::npos},
        {"at the limit", nested(100), 100, std::string::npos},
        {"past the limit", nested(101), 100, lineOf(101, 100)},
        {"far past it", nested(2000), 5, lineOf(2000, 5)},
        {"unquoted, any case", nested(9, "BOUNDARY=b%"), 4,
         nested(9, "BOUNDARY=b%").find("Content-Type: multipart/mixed; BOUNDARY=b4")},
        {"closed siblings", siblings, 2, std::string::npos},
        {"reopened in an outer part", reopened, 2, std::string::npos},
        {"no parts", "From: a@example.org\n\n--not a boundary\n", 0, std::string::npos},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(DeepNestingStart(test.message, test.mostDepth), test.start);
    }
}

TEST_F(Documents, MailboxGivesARowPerMessageAndAttachment) {
    const std::string box = Fixture("box.bin");
    EXPECT_EQ(SearchAtDepth("box.bin", 1),
              (std::vector<Searched>{{box + "!/1", {"http://message1.example/"}, ""},
                                     {box + "!/2", {"http://message2.example/"}, ""},
                                     {box + "!/2!/boxed.txt", {"http://boxed.example/"}, ""},
                                     {box + "!/3", {"http://message3.example/"}, ""}}));
}

TEST(Mailbox, MessagesAreSplitAndTheirFromLinesUnescaped) {
    struct Case {
        std::string name;
        std::string mailbox;
        std::vector<std::string> messages;
    };
    const std::string from = "From a@example.org Mon Jan  1 00:00:00 2024\n";
    const std::vector<Case> cases = {
        {"one level undone",
         from + "Subject: x\n\n>From here\n>>From there\n>>>From afar\n",
         {"Subject: x\n\nFrom here\n>From there\n>>From afar\n"}},
        {"with a carriage return", from + "Subject: x\r\n\r\n>From here\r\n", {"Subject: x\r\n\r\nFrom here\r\n"}},
        {"other lines kept",
         from + "Subject: x\n\n>Fromage\n> From\n>From\na >From b\n>\n",
         {"Subject: x\n\n>Fromage\n> From\n>From\na >From b\n>\n"}},
        {"an escaped line starts no message",
         from + "Subject: 1\n\n>From b@example.org\n\n" + from + "Subject: 2\n",
         {"Subject: 1\n\nFrom b@example.org\n", "Subject: 2\n"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        StringSource source(test.mailbox, "box");
        MailboxReader reader(source, 1 << 20);
        std::vector<std::string> messages;
        std::string message;
        bool tooLong = false;
        while (reader.Next(message, true, tooLong)) {
            messages.push_back(message);
        }
        EXPECT_EQ(messages, test.messages);
    }
}

TEST_F(Documents, WebArchiveGivesARowPerResponseResourceAndConversion) {
    for (const char* name : {"site.bin", "site-gz.bin"}) {
        SCOPED_TRACE(name);
        const std::string site = Fixture(name);
        // Request, metadata and warcinfo records give no row; HTTP bodies are decoded.
        EXPECT_EQ(SearchAtDepth(name, 1),
                  (std::vector<Searched>{{site + "!/http://site.example/a", {"http://gzipped.example/"}, ""},
                                         {site + "!/http://site.example/b", {"http://chunked.example/"}, ""},
                                         {site + "!/http://site.example/c", {"http://resource.example/"}, ""},
                                         {site + "!/http://site.example/d", {"http://deflated.example/"}, ""},
                                         {site + "!/http://site.example/e", {"http://converted.example/"}, ""}}));
    }
}

// The rows of the mailbox fixture (or of the web archive's) under caption.
std::vector<Searched> MailboxRows(const std::string& box) {
    return {{box + "!/1", {"http://message1.example/"}, ""},
            {box + "!/2", {"http://message2.example/"}, ""},
            {box + "!/2!/boxed.txt", {"http://boxed.example/"}, ""},
            {box + "!/3", {"http://message3.example/"}, ""}};
}

std::vector<Searched> WebArchiveRows(const std::string& site) {
    return {{site + "!/http://site.example/a", {"http://gzipped.example/"}, ""},
            {site + "!/http://site.example/b", {"http://chunked.example/"}, ""},
            {site + "!/http://site.example/c", {"http://resource.example/"}, ""},
            {site + "!/http://site.example/d", {"http://deflated.example/"}, ""},
            {site + "!/http://site.example/e", {"http://converted.example/"}, ""}};
}

std::vector<Searched> Joined(std::vector<std::vector<Searched>> parts) {
    std::vector<Searched> all;
    for (std::vector<Searched>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST_F(Documents, DocumentsInArchivesOpenAtTheNextLevel) {
    const std::string zip = Fixture("held-documents.bin");
    const std::vector<Searched> mail = {
        {zip + "!/mail.eml", {"http://subject.example/", kQuotedLink, "http://base64.example/html/page"}, ""},
        {zip + "!/mail.eml!/notes.txt", {"http://attachment.example/file"}, ""},
        {zip + "!/mail.eml!/part-2", {"http://unnamed.example/"}, ""}};
    EXPECT_EQ(SearchAtDepth("held-documents.bin", 2),
              Joined({MailboxRows(zip + "!/box.mbox"), WebArchiveRows(zip + "!/site.warc.gz"), mail}));
    // At depth 1 each is a member searched as its bytes.
    std::vector<std::string> captions;
    for (const Searched& row : SearchAtDepth("held-documents.bin", 1)) {
        captions.push_back(row.caption);
    }
    EXPECT_EQ(captions, (std::vector<std::string>{zip + "!/box.mbox", zip + "!/site.warc.gz", zip + "!/mail.eml"}));
}

TEST_F(Documents, AttachedDocumentsAndArchivesOpenWhileDepthRemains) {
    const std::string mail = Fixture("attached-documents.bin");
    const std::vector<Searched> own = {
        {mail, {"http://subject.example/", kQuotedLink, "http://base64.example/html/page"}, ""},
        {mail + "!/notes.txt", {"http://attachment.example/file"}, ""},
        {mail + "!/part-2", {"http://unnamed.example/"}, ""}};
    // An archive in an attached archive, and a mailbox in it, open one level further.
    EXPECT_EQ(SearchAtDepth("attached-documents.bin", 3),
              Joined({own,
                      MailboxRows(mail + "!/box.mbox"),
                      WebArchiveRows(mail + "!/site.warc"),
                      {{mail + "!/deep.zip!/inner.tar.gz!/x.txt", {"http://tarred.example/"}, ""}},
                      MailboxRows(mail + "!/deep.zip!/box2.mbox")}));
    const std::vector<Searched> atTwo = SearchAtDepth("attached-documents.bin", 2);
    ASSERT_EQ(atTwo.size(), 14u) << ::testing::PrintToString(atTwo);
    EXPECT_EQ(atTwo[3], MailboxRows(mail + "!/box.mbox")[0]);
    EXPECT_EQ(atTwo[12], (Searched{mail + "!/deep.zip!/inner.tar.gz", {}, ""}));
    EXPECT_EQ(atTwo[13].caption, mail + "!/deep.zip!/box2.mbox");
}

TEST_F(Documents, ForwardedMessagesOpenToALimitThenAreReadWhole) {
    // Five messages forwarded one inside the other, the innermost text in base64: the one inside
    // three others is searched as its text with that of all it forwards.
    const std::string mail = Fixture("forwarded.bin");
    const std::string deepest = mail + "!/part-1!/part-1!/part-1";
    EXPECT_EQ(SearchAtDepth("forwarded.bin", 10),
              (std::vector<Searched>{{mail, {}, ""},
                                     {mail + "!/part-1", {}, ""},
                                     {mail + "!/part-1!/part-1", {}, ""},
                                     {deepest, {"http://forwarded.example/"}, ""}}));
}

TEST_F(Documents, AttachmentsExpandWithinTheLimitsOfTheirFile) {
    // Each attached archive expands by 0.9 MB; the file may expand by 1.5 MB in all.
    const ContainerLimits small{uint64_t{1} << 20, uint64_t{3} << 19, uint64_t{1} << 20, 100};
    const std::string mail = Fixture("two-bombs.bin");
    const std::vector<Searched> rows = SearchAtDepth("two-bombs.bin", 2, small);
    ASSERT_EQ(rows.size(), 6u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[3], (Searched{mail + "!/a.zip!/zeros.txt", {"http://bomb-a.example/"}, ""}));
    // The second one meets the limit when it is listed and when it is searched.
    for (const size_t index : {4, 5}) {
        EXPECT_EQ(rows[index].caption, mail + (index == 4 ? "!/b.zip!/zeros.txt" : "!/b.zip"));
        EXPECT_NE(rows[index].error.find("the limit for one container"), std::string::npos) << rows[index].error;
    }
}

TEST_F(Documents, DocumentsInArchivesKeepTheLimits) {
    // Each document member gives more than the limit for one member: its row says so, and the
    // members after it are read as ever.
    const ContainerLimits small{512, uint64_t{8} << 20, uint64_t{1} << 20, 100};
    const std::string zip = Fixture("held-documents.bin");
    const std::vector<Searched> rows = SearchAtDepth("held-documents.bin", 2, small);
    ASSERT_EQ(rows.size(), 3u) << ::testing::PrintToString(rows);
    const std::vector<std::string> members = {"!/box.mbox", "!/site.warc.gz", "!/mail.eml"};
    for (size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(rows[index].caption, zip + members[index]);
        EXPECT_NE(rows[index].error.find("the limit for one file inside a container"), std::string::npos)
            << rows[index].error;
    }
}

TEST_F(Documents, DamagedAndExpandingArchivesGiveErrorRows) {
    const std::vector<Searched> cut = SearchAtDepth("cut-site.bin", 1);
    ASSERT_EQ(cut.size(), 2u) << ::testing::PrintToString(cut);
    EXPECT_EQ(cut[0], (Searched{Fixture("cut-site.bin") + "!/http://site.example/a", {"http://gzipped.example/"}, ""}));
    EXPECT_EQ(cut[1].caption, Fixture("cut-site.bin"));
    EXPECT_NE(cut[1].error.find("damaged"), std::string::npos) << cut[1].error;

    // Damaged at its first record: an error row, never its bytes searched as they are.
    const std::vector<Searched> unframed = SearchAtDepth("no-length-site.bin", 1);
    ASSERT_EQ(unframed.size(), 1u) << ::testing::PrintToString(unframed);
    EXPECT_EQ(unframed[0].caption, Fixture("no-length-site.bin"));
    EXPECT_NE(unframed[0].error.find("It is damaged: a record gives no length"), std::string::npos)
        << unframed[0].error;

    const ContainerLimits small{uint64_t{1} << 20, uint64_t{8} << 20, uint64_t{1} << 20, 100};
    const std::vector<Searched> bomb = SearchAtDepth("bomb-site.bin", 1, small);
    ASSERT_EQ(bomb.size(), 2u) << ::testing::PrintToString(bomb);
    EXPECT_NE(bomb[0].error.find("the limit for"), std::string::npos) << bomb[0].error;
    EXPECT_EQ(bomb[1].matches, std::vector<std::string>{"http://resource.example/"});
}

TEST_F(Documents, MembersReadInAnyOrderAsInTurn) {
    // A reader reads on through a mailbox or web archive while rows come in order, and starts
    // again when one comes before the last: each row must find the same either way.
    for (const char* name : {"box.bin", "site-gz.bin", "mail.bin", "nested-mail.bin", "held-documents.bin",
                             "attached-documents.bin", "forwarded.bin"}) {
        SCOPED_TRACE(name);
        std::vector<ResultRow> rows = ListRows(Fixture(name), 3, {});
        std::vector<Searched> inTurn;
        ContainerReader reader;
        for (const ResultRow& row : rows) {
            inTurn.push_back(SearchRow(row, reader));
        }
        std::vector<size_t> order(rows.size());
        for (size_t index = 0; index < order.size(); ++index) {
            order[index] = index;
        }
        std::reverse(order.begin(), order.end());
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        for (const size_t index : order) {
            EXPECT_EQ(SearchRow(rows[index], reader), inTurn[index]);
        }
    }
}

TEST(DocumentKind, ToldFromTheFirstBytes) {
    struct Case {
        std::string head;
        DocumentKind kind;
    };
    const std::vector<Case> cases = {
        {"%PDF-1.7\n%\xe2\xe3\n1 0 obj", DocumentKind::Pdf},
        {"\x1b%-12345X@PJL\n%PDF-1.4\n", DocumentKind::Pdf},  // a print job's header before it
        {"a note on %PDF- files\n", DocumentKind::None},
        {"WARC/1.1\r\nWARC-Type: warcinfo\r\n", DocumentKind::WebArchive},
        {"WARC/2.0\r\n", DocumentKind::None},
        {"From a@example.org Mon Jan 1 00:00:00 2024\nFrom: a@example.org\nSubject: x\n\nbody", DocumentKind::Mailbox},
        {"From here on, a plain note\nwith lines\n", DocumentKind::None},
        {"Received: from x\n\tby y\nFrom: a@example.org\nSubject: x\n\nbody", DocumentKind::Message},
        {"Subject: minutes\nAttendees: all\n\nbody", DocumentKind::None},  // no field only a message has
        {"From: a@example.org\n", DocumentKind::None},                     // one field alone
        {"From: a@example.org\nnot a field\n\n", DocumentKind::None},
        {"", DocumentKind::None},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.head);
        EXPECT_EQ(RecogniseDocument(test.head), test.kind);
    }
}

}  // namespace
}  // namespace velmora
