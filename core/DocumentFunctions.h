// What the document module gives the search: the reading of PDF files and of e-mail messages, whose
// libraries (poppler and GMime, over GLib, cairo and their kin) cost every run about 20 ms to load.
// They live in a module of their own that core/DocumentLibrary loads the first time a search meets
// such a file. No exception crosses from the module: a failure comes back as its reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// An open PDF file, owned by the module.
struct PdfDocument;

// What a message holds, handed over part by part in the message's order.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Neither function may throw: the module calls them from C code.
    // Decoded text: a header field's "Name: value" line, or a text part converted to UTF-8.
    virtual void Text(std::string_view text) = 0;
    // One attachment: its name (empty when the message gives none) and its decoded bytes. False
    // when the rest of the message is not wanted.
    virtual bool Attachment(std::string_view name, std::string_view bytes) = 0;
};

// The version the module and the search must agree on, raised whenever the table changes.
inline constexpr int DocumentFunctionsVersion = 1;

struct DocumentFunctions {
    int version = DocumentFunctionsVersion;
    // Opens the PDF file on a descriptor (duplicated: the caller keeps its own) or in memory (which
    // must stay until it is closed). Null with the reason in error when it cannot be opened.
    PdfDocument* (*openPdfFile)(int descriptor, std::string* error) = nullptr;
    PdfDocument* (*openPdfBytes)(const char* data, std::size_t size, std::string* error) = nullptr;
    int (*pdfPageCount)(PdfDocument* document) = nullptr;
    // Appends the text of page index (0 = first) in reading order, then the address of every link
    // annotation of the page, one per line.
    void (*appendPdfPage)(PdfDocument* document, int index, std::string* text) = nullptr;
    void (*closePdf)(PdfDocument* document) = nullptr;
    // Reads a message in Internet form. False with the reason in error when it cannot be parsed.
    bool (*readMessage)(const char* data, std::size_t size, MessageSink* sink, std::string* error) = nullptr;
};

}  // namespace velmora

// The one symbol the module exports.
extern "C" const velmora::DocumentFunctions* velmora_document_functions();
