// A mailbox file (mbox): messages one after another, each after a line that starts with "From ",
// at the start of the file or after an empty line. A line of a message that begins ">From " (or
// ">>From " and so on) is the escaped form of one with a ">" less, and is given back so. Read one
// message at a time, so that a mailbox of any size costs the memory of its largest message.
#pragma once

#include <cstdint>
#include <string>

#include "core/SourceReading.h"

namespace velmora {

class MailboxReader {
public:
    // Messages longer than mostBytes are passed over, not held.
    MailboxReader(ByteSource& source, uint64_t mostBytes) : m_lines(source), m_mostBytes(mostBytes) {}

    // The next message, without its "From " line, into message (held when wanted, else passed over);
    // false when none is left. tooLong tells a message that was passed over for its length.
    bool Next(std::string& message, bool wanted, bool& tooLong);

private:
    LineReader m_lines;
    uint64_t m_mostBytes;
    bool m_started = false;
    std::string m_line;
};

}  // namespace velmora
