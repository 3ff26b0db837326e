// An e-mail message read through the document module: the text its row is searched as (the header
// fields, decoded, then every text part in UTF-8) and its attachments.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velmora {

// Receives attachment index (0 = first) of a message with its name ("part-N", N = index + 1, when
// the message gives none) and its decoded bytes; false when no further one is wanted.
using AttachmentFn = std::function<bool(size_t index, const std::string& name, std::string_view bytes)>;

// Reads the message in bytes, called name in messages: appends its text to text unless it is null,
// and hands each attachment to attachment unless it is empty. Throws AppError naming the message
// when it cannot be read, or what attachment throws.
void ReadMailMessage(std::string_view bytes, const std::string& name, std::string* text,
                     const AttachmentFn& attachment);

// The text of the message in bytes with that of every message it forwards, as deep as they nest,
// each after its header fields: all that a message holds as text, for one searched as a whole.
std::string WholeMessageText(std::string_view bytes, const std::string& name);

}  // namespace velmora
