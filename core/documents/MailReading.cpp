// The e-mail half of the document module, over GMime: header fields with their encoded words
// decoded, text parts with their transfer encoding undone and their charset converted to UTF-8,
// and every other part (or any part with a file name) as an attachment.
#include <gmime/gmime.h>

#include <mutex>

#include "core/documents/ModuleParts.h"

namespace velmora::documents {

namespace {

struct Walk {
    MessageSink* sink;
    bool stopped = false;
};

// The decoded bytes of what a stream filter gives, as an owned string.
std::string Drain(GMimeStream* memory) {
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory));
    return array != nullptr ? std::string(reinterpret_cast<const char*>(array->data), array->len) : std::string();
}

bool IsUtf8(const char* charset) {
    return charset == nullptr || g_ascii_strcasecmp(charset, "utf-8") == 0 ||
           g_ascii_strcasecmp(charset, "utf8") == 0 || g_ascii_strcasecmp(charset, "us-ascii") == 0;
}

// The part's content with its transfer encoding undone, converted from charset to UTF-8 unless null.
std::string DecodedContent(GMimePart* part, const char* charset) {
    std::string bytes;
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (content == nullptr) {
        return bytes;
    }
    GMimeStream* memory = g_mime_stream_mem_new();
    GMimeStream* filtered = g_mime_stream_filter_new(memory);
    if (!IsUtf8(charset)) {
        // A charset that iconv does not know leaves the bytes as they are.
        if (GMimeFilter* convert = g_mime_filter_charset_new(charset, "UTF-8"); convert != nullptr) {
            g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered), convert);
            g_object_unref(convert);
        }
    }
    g_mime_data_wrapper_write_to_stream(content, filtered);
    g_mime_stream_flush(filtered);
    bytes = Drain(memory);
    g_object_unref(filtered);
    g_object_unref(memory);
    return bytes;
}

std::string Serialized(GMimeObject* object) {
    GMimeStream* memory = g_mime_stream_mem_new();
    g_mime_object_write_to_stream(object, nullptr, memory);
    std::string bytes = Drain(memory);
    g_object_unref(memory);
    return bytes;
}

bool IsTextPart(GMimeObject* part) {
    GMimeContentType* type = g_mime_object_get_content_type(part);
    const char* disposition = g_mime_object_get_disposition(part);
    const bool attached = disposition != nullptr && g_ascii_strcasecmp(disposition, "attachment") == 0;
    return type != nullptr && g_mime_content_type_is_type(type, "text", "*") && !attached;
}

void SendHeaders(GMimeObject* message, MessageSink* sink) {
    GMimeHeaderList* headers = g_mime_object_get_header_list(message);
    const int count = headers != nullptr ? g_mime_header_list_get_count(headers) : 0;
    for (int index = 0; index < count; ++index) {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, index);
        const char* name = g_mime_header_get_name(header);
        const char* value = g_mime_header_get_value(header);
        std::string line = name != nullptr ? name : "";
        line += ": ";
        line += value != nullptr ? value : "";
        line += '\n';
        sink->Text(line);
    }
    sink->Text("\n");
}

void VisitPart(GMimeObject*, GMimeObject* part, gpointer data) {
    auto& walk = *static_cast<Walk*>(data);
    if (walk.stopped) {
        return;
    }
    if (GMIME_IS_MESSAGE_PART(part)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        if (walk.sink->ForwardedAsText()) {
            if (inner != nullptr) {
                SendHeaders(GMIME_OBJECT(inner), walk.sink);
                g_mime_message_foreach(inner, &VisitPart, data);
            }
            return;
        }
        // A message forwarded whole is an attachment of its own, read as a message in its turn.
        const char* name = g_mime_object_get_content_disposition_parameter(part, "filename");
        const std::string bytes = inner != nullptr ? Serialized(GMIME_OBJECT(inner)) : std::string();
        walk.stopped = !walk.sink->Attachment(name != nullptr ? name : "", bytes);
        return;
    }
    if (!GMIME_IS_PART(part)) {
        return;  // a multipart: its parts come one by one
    }
    GMimePart* leaf = GMIME_PART(part);
    const char* name = g_mime_part_get_filename(leaf);
    if (name == nullptr && IsTextPart(part)) {
        const std::string text = DecodedContent(leaf, g_mime_object_get_content_type_parameter(part, "charset"));
        walk.sink->Text(text);
        if (!text.empty() && text.back() != '\n') {
            walk.sink->Text("\n");
        }
        return;
    }
    walk.stopped = !walk.sink->Attachment(name != nullptr ? name : "", DecodedContent(leaf, nullptr));
}

}  // namespace

bool ReadMessage(const char* data, std::size_t size, MessageSink* sink, std::string* error) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { g_mime_init(); });
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(data, size);
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    if (message == nullptr) {
        *error = "It is not a message that can be read";
        return false;
    }
    SendHeaders(GMIME_OBJECT(message), sink);
    Walk walk{sink};
    g_mime_message_foreach(message, &VisitPart, &walk);
    g_object_unref(message);
    return true;
}

}  // namespace velmora::documents
