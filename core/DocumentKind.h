// What a file holds when it is a document the search reads as its text, told from its first bytes:
// a PDF file, an e-mail message, a mailbox of messages, or a web archive.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

enum class DocumentKind { None, Pdf, Message, Mailbox, WebArchive };

// How many first bytes RecogniseDocument looks at, at most.
inline constexpr std::size_t DocumentHeadBytes = 8192;

// The kind of document whose first bytes (up to DocumentHeadBytes) are head; None for any other file.
DocumentKind RecogniseDocument(std::string_view head);

}  // namespace velmora
