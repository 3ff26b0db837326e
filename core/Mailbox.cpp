#include "core/Mailbox.h"

namespace velmora {

namespace {

// Lines longer than this come in pieces; only a line's first piece can start a message.
constexpr size_t kLinePiece = size_t{64} << 10;

bool IsEmptyLine(const std::string& line) {
    return line == "\n" || line == "\r\n";
}

// A line that a mailbox writer escaped, ">From " for "From " (and ">>From " for ">From ", so that
// one level undone gives every line back as it was written): loses its first ">".
void UndoFromEscape(std::string& line) {
    const size_t marks = line.find_first_not_of('>');
    if (marks > 0 && marks != std::string::npos && line.compare(marks, 5, "From ") == 0) {
        line.erase(0, 1);
    }
}

}  // namespace

bool MailboxReader::Next(std::string& message, bool wanted, bool& tooLong) {
    message.clear();
    tooLong = false;
    if (!m_started) {
        m_started = true;
        m_line.clear();
        if (!m_lines.ReadLine(m_line, kLinePiece)) {
            return false;
        }
    } else if (m_line.empty()) {
        return false;  // the last message ended the file
    }
    // m_line holds this message's "From " line.
    uint64_t length = 0;
    bool lineStart = m_line.back() == '\n';
    bool afterEmptyLine = false;
    bool held = wanted;
    for (;;) {
        m_line.clear();
        if (!m_lines.ReadLine(m_line, kLinePiece)) {
            break;
        }
        if (lineStart && afterEmptyLine && m_line.starts_with("From ")) {
            message.resize(message.size() - (message.ends_with("\r\n") ? 2 : message.ends_with("\n") ? 1 : 0));
            return true;
        }
        afterEmptyLine = lineStart && IsEmptyLine(m_line);
        if (lineStart) {
            UndoFromEscape(m_line);
        }
        lineStart = m_line.back() == '\n';
        length += m_line.size();
        if (length > m_mostBytes) {
            tooLong = true;
            held = false;
            message.clear();
        }
        if (held) {
            message += m_line;
        }
    }
    m_line.clear();
    return true;
}

}  // namespace velmora
