// Putting the program's bytes on the clipboard without losing any.
#pragma once

#include <string>

// The exact bytes as the plain text, and as UTF-8 text the same bytes where they are valid UTF-8
// and otherwise the text as the program shows it.
void PutBytesOnClipboard(const std::string& bytes);
