// The rows of documents at an extract depth: a mailbox, a message or a web archive lists its
// messages, attachments or records as members; a PDF file or a message (its own row) is searched
// as its text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ArchiveLevel.h"
#include "core/ContainerRow.h"
#include "core/DocumentKind.h"
#include "core/SourceReading.h"

namespace velmora {

// Lists the rows of the file at path, whose bytes (decompressed, if it is compressed) data gives,
// when it is a mailbox, a message or a web archive; false, with no row, for any other file. A
// message's attachment that is an archive gives its files in its place while depth remains. A
// document that cannot be read to its end gives, after the rows it did list, one row captioned
// with its path whose search raises the failure.
bool ListDocumentRows(ByteSource& data, const std::string& path, int extractDepth, const ContainerLimits& limits,
                      const std::function<void(ContainerRow)>& addRow);

// The text that data is searched as when it is a PDF file or a message; null for any other bytes.
// descriptor is the file's on disk, -1 when data is not a file's own bytes. Throws AppError naming
// data when it cannot be read as what it is.
std::unique_ptr<ByteSource> DocumentTextOf(HeadSource& data, int descriptor, const ContainerLimits& limits);

// The bytes of the members of documents, read on from member to member of one file while they come
// in order, so that a pass over the rows of a mailbox of any size reads it once.
class DocumentMembers {
public:
    explicit DocumentMembers(const ContainerLimits& limits);
    ~DocumentMembers();
    DocumentMembers(const DocumentMembers&) = delete;
    DocumentMembers& operator=(const DocumentMembers&) = delete;

    // The source of the member's bytes, valid until the next Open or Close: its text when depth is
    // left beyond the document (extractDepth 2 or more) and it is itself a PDF file or a message.
    // Throws AppError naming the member when it cannot be reached or read.
    ByteSource& Open(const MemberPlace& member, int extractDepth);
    void Close();

private:
    class State;
    std::unique_ptr<State> m_state;
};

}  // namespace velmora
