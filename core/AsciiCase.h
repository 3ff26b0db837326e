// Letter case of ASCII text, apart from the locale: scheme names, option words and domain labels
// compare this way whatever language the user's texts are in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

inline char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// text with map applied to each of its bytes.
inline std::string MapBytes(std::string_view text, char (*map)(char)) {
    std::string mapped(text);
    for (char& c : mapped) {
        c = map(c);
    }
    return mapped;
}

inline std::string LowerAscii(std::string_view text) {
    return MapBytes(text, &LowerAscii);
}

inline std::string UpperAscii(std::string_view text) {
    return MapBytes(text, &UpperAscii);
}

inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace velmora
