/*
 * Both functions walk the text byte by byte and share AppendEscaped for what a terminal would
 * obey; they differ in the CRs they let through, and WriteMessage escapes only when standard error
 * is a terminal.
 */
#include "cli/TerminalOutput.h"

#include <unistd.h>

#include <cstdio>

namespace velmora::cli {

namespace {

void AppendEscaped(std::string& out, char byte) {
    const auto code = static_cast<unsigned char>(byte);
    // Compared as unsigned, bytes from 0x80 up, as in UTF-8 names, stay out of the control range
    // and pass unchanged.
    if (byte == '\n' || byte == '\t' || (code >= 0x20 && code != 0x7f)) {
        out += byte;
    } else if (byte == '\033') {
        out += "\\e";
    } else {
        static constexpr char kHexDigits[] = "0123456789abcdef";
        out += "\\x";
        out += kHexDigits[code >> 4];
        out += kHexDigits[code & 0xf];
    }
}

}  // namespace

std::string EscapeForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Any other CR could send the cursor back over text already shown, so it becomes \x0d.
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n')) {
            out += '\r';
        } else {
            AppendEscaped(out, text[i]);
        }
    }
    return out;
}

void WriteMessage(std::string_view text) {
    static const bool toTerminal = isatty(STDERR_FILENO) == 1;
    std::string line;
    line.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        if (toTerminal) {
            AppendEscaped(line, text[i]);
        } else {
            line += text[i];
        }
    }
    if (line.empty() || line.back() != '\n') {
        line += '\n';
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace velmora::cli
