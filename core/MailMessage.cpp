#include "core/MailMessage.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "core/ArchiveLevel.h"
#include "core/DocumentLibrary.h"
#include "core/MimeNesting.h"

namespace velmora {

namespace {

// Keeps what the module hands over; a failure of the receiver waits until the module returns, as
// no exception may pass through its C code.
class Collector final : public MessageSink {
public:
    Collector(std::string* text, const AttachmentFn& attachment, bool forwardedAsText = false)
        : m_text(text), m_attachment(attachment), m_forwardedAsText(forwardedAsText) {}

    bool ForwardedAsText() const override { return m_forwardedAsText; }

    void Text(std::string_view text) override {
        if (m_text == nullptr || m_failure) {
            return;
        }
        try {
            m_text->append(text);
        } catch (...) {
            m_failure = std::current_exception();
        }
    }

    bool Attachment(std::string_view name, std::string_view bytes) override {
        if (m_failure) {
            return false;
        }
        if (!m_attachment) {
            return m_text != nullptr;  // the text parts after it are still wanted
        }
        try {
            const std::string shown = name.empty() ? "part-" + std::to_string(m_index + 1) : std::string(name);
            return m_attachment(m_index++, shown, bytes);
        } catch (...) {
            m_failure = std::current_exception();
            return false;
        }
    }

    void RaiseFailure() const {
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
    }

private:
    std::string* m_text;
    const AttachmentFn& m_attachment;
    bool m_forwardedAsText;
    size_t m_index = 0;
    std::exception_ptr m_failure;
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// Whether a field of the message's header leaves its text as it is: no encoding, charset or part.
bool KeepsTextAsItIs(std::string_view line) {
    const std::string lower = Lower(line.substr(0, std::min<size_t>(line.size(), 200)));
    if (lower.starts_with("content-type:")) {
        const bool plainText = lower.find("text/plain") != std::string::npos;
        const size_t charset = lower.find("charset=");
        return plainText && (charset == std::string::npos || lower.find("us-ascii", charset) != std::string::npos ||
                             lower.find("utf-8", charset) != std::string::npos);
    }
    if (lower.starts_with("content-transfer-encoding:")) {
        return lower.find("7bit") != std::string::npos || lower.find("8bit") != std::string::npos;
    }
    return !lower.starts_with("content-disposition:");
}

// The length of the header of a message whose text is its bytes as they are: plain text in
// UTF-8 or ASCII, no encoded word in its header and no parts, as most messages of a mailbox are
// (the MIME library costs ten times a search of such a message). 0 for any other message.
size_t PlainMessageHeader(std::string_view bytes) {
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            return 0;
        }
        const std::string_view line = bytes.substr(start, end - start);
        if (line.empty() || line == "\r") {
            return end + 1;
        }
        if (!KeepsTextAsItIs(line) || line.find("=?") != std::string_view::npos) {
            return 0;
        }
        start = end + 1;
    }
    return 0;
}

}  // namespace

namespace {

void ReadThroughModule(std::string_view bytes, const std::string& name, std::string* text,
                       const AttachmentFn& attachment, bool forwardedAsText) {
    if (PlainMessageHeader(bytes) > 0) {
        if (text != nullptr) {
            text->append(bytes);
        }
        return;
    }
    // Parts nested past the limit, and all after them, are searched as their bytes: parsing them
    // would cost time that grows with the nesting, and the library drops what nests too deep.
    const size_t deep = DeepNestingStart(bytes);
    const std::string_view parsed = bytes.substr(0, deep);
    Collector collector(text, attachment, forwardedAsText);
    std::string error;
    if (!Documents().readMessage(parsed.data(), parsed.size(), &collector, &error)) {
        throw CannotRead(name, error);
    }
    collector.RaiseFailure();
    if (text != nullptr && deep != std::string_view::npos) {
        text->append(bytes.substr(deep));
    }
}

}  // namespace

void ReadMailMessage(std::string_view bytes, const std::string& name, std::string* text,
                     const AttachmentFn& attachment) {
    ReadThroughModule(bytes, name, text, attachment, false);
}

std::string WholeMessageText(std::string_view bytes, const std::string& name) {
    std::string text;
    ReadThroughModule(bytes, name, &text, {}, true);
    return text;
}

}  // namespace velmora
