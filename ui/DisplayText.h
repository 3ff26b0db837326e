// Text for a widget from the program's bytes (paths, counts, language-file texts): decoded with the
// locale's 8-bit encoding for display only; the bytes themselves stay where they came from.
#pragma once

#include <QString>
#include <string_view>

inline QString DisplayText(std::string_view bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
