#include "core/DocumentKind.h"

#include <array>
#include <cctype>

namespace velmora {

namespace {

// PDF readers accept a header within the first kilobyte, after whatever a mail or print system put first.
constexpr std::size_t kPdfHeaderReach = 1024;

std::string_view FirstLine(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

bool IsFieldNameCharacter(char c) {
    return c > ' ' && c < 127 && c != ':';
}

// The name of the header field a line starts, empty when it starts none.
std::string_view FieldName(std::string_view line) {
    std::size_t length = 0;
    while (length < line.size() && IsFieldNameCharacter(line[length])) {
        ++length;
    }
    return length > 0 && length < line.size() && line[length] == ':' ? line.substr(0, length) : std::string_view();
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Fields that only a message's header holds, unlike "Subject:" or "Name:", which start many notes.
bool IsMessageField(std::string_view name) {
    static constexpr std::array<std::string_view, 9> kFields{
        "From", "Date", "Message-ID", "Received", "MIME-Version", "Return-Path", "Delivered-To", "To", "X-Mailer"};
    for (const std::string_view field : kFields) {
        if (SameLetters(name, field)) {
            return true;
        }
    }
    return false;
}

// A message's header: lines that start fields or go on with one (after a space or a tab), up to an
// empty line or the end of what was read, with at least two fields, one of them a message's own.
bool IsMessageHeader(std::string_view text) {
    std::size_t fields = 0;
    bool messageField = false;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            break;  // a line cut by the end of what was read
        }
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            break;
        }
        if (line[0] == ' ' || line[0] == '\t') {
            if (first) {
                return false;
            }
            continue;
        }
        const std::string_view name = FieldName(line);
        if (name.empty()) {
            return false;
        }
        ++fields;
        messageField = messageField || IsMessageField(name);
        first = false;
    }
    return fields >= 2 && messageField;
}

}  // namespace

DocumentKind RecogniseDocument(std::string_view head) {
    const std::size_t pdf = head.substr(0, kPdfHeaderReach).find("%PDF-");
    if (pdf != std::string_view::npos && pdf + 6 < head.size() &&
        std::isdigit(static_cast<unsigned char>(head[pdf + 5])) && head[pdf + 6] == '.') {
        return DocumentKind::Pdf;
    }
    const std::string_view first = FirstLine(head);
    if (first == "WARC/1.0" || first == "WARC/1.1") {
        return DocumentKind::WebArchive;
    }
    if (first.starts_with("From ") && head.find('\n') != std::string_view::npos &&
        IsMessageHeader(head.substr(head.find('\n') + 1))) {
        return DocumentKind::Mailbox;
    }
    return IsMessageHeader(head) ? DocumentKind::Message : DocumentKind::None;
}

}  // namespace velmora
