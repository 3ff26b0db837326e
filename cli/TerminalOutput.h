// What velmora-extract writes for a person to read: messages on standard error, and the text a
// terminal is given. A terminal obeys the control bytes it receives (to clear the screen, to set its
// title), so the bytes of file and member names reach one only escaped; a file or pipe gets them all.
#pragma once

#include <string>
#include <string_view>

namespace velmora::cli {

// text with every control byte but LF and TAB written as "\e" (ESC) or "\xhh"; CR stays where an LF
// follows it or text ends, since lines end in CR LF and a block may end between the two.
std::string EscapeForTerminal(std::string_view text);

// Writes a message to standard error, ending in one LF; the CR LF line ends of an error summary
// become LF. On a terminal its control bytes are escaped (EscapeForTerminal).
void WriteMessage(std::string_view text);

}  // namespace velmora::cli
