// Text for a widget from the program's bytes (paths, counts, language-file texts): decoded with the
// locale's 8-bit encoding for display only; the bytes themselves stay where they came from.
#pragma once

#include <QString>
#include <string_view>

inline QString DisplayText(std::string_view bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A caption as a title shows it: each access-key marker "&" dropped, "&&" shown as one "&".
inline QString TextWithoutAccessMarkers(const QString& caption) {
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 == caption.size()) {
                break;
            }
            ++i;
        }
        text += caption[i];
    }
    return text;
}

// A caption for a widget that would take its marker as an Alt shortcut (a tool bar button): the
// same text without a marker, every "&" escaped, so that the menus alone own the access keys.
inline QString TextWithoutAccessKey(const QString& caption) {
    return TextWithoutAccessMarkers(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
