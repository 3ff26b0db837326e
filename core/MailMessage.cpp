#include "core/MailMessage.h"

#include <exception>

#include "core/ArchiveLevel.h"
#include "core/DocumentLibrary.h"

namespace velmora {

namespace {

// Keeps what the module hands over; a failure of the receiver waits until the module returns, as
// no exception may pass through its C code.
class Collector final : public MessageSink {
public:
    Collector(std::string* text, const AttachmentFn& attachment) : m_text(text), m_attachment(attachment) {}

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
        if (!m_attachment || m_failure) {
            return false;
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
    size_t m_index = 0;
    std::exception_ptr m_failure;
};

}  // namespace

void ReadMailMessage(std::string_view bytes, const std::string& name, std::string* text,
                     const AttachmentFn& attachment) {
    Collector collector(text, attachment);
    std::string error;
    if (!Documents().readMessage(bytes.data(), bytes.size(), &collector, &error)) {
        throw CannotRead(name, error);
    }
    collector.RaiseFailure();
}

}  // namespace velmora
