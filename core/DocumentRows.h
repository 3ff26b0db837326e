// The rows of documents at an extract depth: a mailbox, a message or a web archive lists its
// messages, attachments or records as members; a PDF file or a message (its own row) is searched
// as its text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ArchiveLevel.h"
#include "core/ContainerRow.h"
#include "core/DocumentKind.h"
#include "core/SourceReading.h"

namespace velmora {

// Lists the rows of the file at path, whose bytes (decompressed, if it is compressed) data gives,
// when it is a mailbox, a message or a web archive; false, with no row, for any other file. A
// message's attachment that is an archive or a document gives its own rows in its place while
// depth remains. A document that cannot be read to its end gives, after the rows it did list, one
// row captioned with its path whose search raises the failure.
bool ListDocumentRows(ByteSource& data, const std::string& path, int extractDepth, Budget& budget,
                      const std::function<void(ContainerRow)>& addRow);

// Documents inside documents (a message attached to one, a mailbox in an archive attached to one)
// open this deep at most: each is read whole, so that a chain of forwarded messages would cost its
// size again at every level.
inline constexpr int MostNestedDocuments = 3;

// Where a document lies: in the file archive on disk (the file itself when steps is empty), under
// caption, with depthLeft levels of depth left beyond its messages, attachments and records, inside
// documentsAround other documents.
struct DocumentAt {
    const std::string& archive;
    std::string caption;
    std::vector<MemberStep> steps;
    int depthLeft = 0;
    int documentsAround = 0;
    Budget* budget = nullptr;  // what the listing of the file may still expand; a budget of its own when null
};

// Lists the rows of a document whose bytes (decompressed) data gives, lying at place: 0, with no
// row, when they are no mailbox, message or web archive. A message gives self, the row it would be
// alone, before its attachments. A document inside MostNestedDocuments others gives self alone:
// a message searched as its text with that of the messages it forwards, any other as its bytes. A document that cannot
// be read to its end gives, after the rows it did list, one row captioned with its caption whose search raises the
// failure. Throws AppError when the first bytes of data cannot be read.
size_t ListDocumentRowsAt(ByteSource& data, const DocumentAt& place, const ContainerRow& self,
                          const ContainerLimits& limits, const std::function<void(ContainerRow)>& addRow);

// The text that data is searched as when it is a PDF file or a message; null for any other bytes.
// descriptor is the file's on disk, -1 when data is not a file's own bytes. Throws AppError naming
// data when it cannot be read as what it is.
std::unique_ptr<ByteSource> DocumentTextOf(HeadSource& data, int descriptor, const ContainerLimits& limits,
                                           bool wholeMessage = false);

// The bytes of the members of documents, read on from member to member of one file while they come
// in order, so that a pass over the rows of a mailbox of any size reads it once.
class DocumentMembers {
public:
    explicit DocumentMembers(const ContainerLimits& limits);
    ~DocumentMembers();
    DocumentMembers(const DocumentMembers&) = delete;
    DocumentMembers& operator=(const DocumentMembers&) = delete;

    // The source of the member's bytes, valid until the next Open or Close: its text when depth is
    // left beyond it and it is itself a PDF file or a message. The document is the file on disk
    // when its first step is one of a document, else the member at the steps before the first
    // such step, whose bytes documentBytes gives when they are needed. Throws AppError naming the
    // member when it cannot be reached or read.
    ByteSource& Open(const MemberPlace& member, const std::function<std::string()>& documentBytes = {});
    void Close();

private:
    class State;
    std::unique_ptr<State> m_state;
};

}  // namespace velmora
