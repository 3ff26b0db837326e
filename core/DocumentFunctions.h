// What the document module gives the search: the reading of e-mail messages, whose library (GMime,
// over GLib) would cost every run of the programs milliseconds to load. It lives in a module of its
// own that core/DocumentLibrary loads the first time a search meets a message. No exception crosses
// from the module: a failure comes back as its reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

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
    // Whether a message forwarded whole gives its header fields and text parts as text of this
    // one, its attachments as this one's, rather than being an attachment itself.
    virtual bool ForwardedAsText() const { return false; }
};

// The version the module and the search must agree on, raised whenever the table changes.
inline constexpr int DocumentFunctionsVersion = 3;

struct DocumentFunctions {
    int version = DocumentFunctionsVersion;
    // Reads a message in Internet form. False with the reason in error when it cannot be parsed.
    bool (*readMessage)(const char* data, std::size_t size, MessageSink* sink, std::string* error) = nullptr;
};

}  // namespace velmora

// The one symbol the module exports.
extern "C" const velmora::DocumentFunctions* velmora_document_functions();
