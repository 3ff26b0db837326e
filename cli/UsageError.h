// The error of a wrong command line, and the reading of number values, shared by the units that read
// parts of it.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::cli {

// Thrown for a wrong command line; the text is the one-line reason.
struct UsageError {
    std::string reason;
};

// Parses a whole decimal number in [low, high]; anything else (signs, blanks, trailing text) is refused.
inline std::optional<int> ParseNumber(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high ||
        text.front() == '-') {
        return std::nullopt;
    }
    return value;
}

// The value of the option named name as a whole number in [low, high]. Throws UsageError
// "<name> needs a number from <low> to <high>, not '<value>'".
inline int NumberValue(std::string_view name, std::string_view value, int low, int high) {
    if (const std::optional<int> number = ParseNumber(value, low, high)) {
        return *number;
    }
    throw UsageError{std::string(name) + " needs a number from " + std::to_string(low) + " to " + std::to_string(high) +
                     ", not '" + std::string(value) + "'"};
}

}  // namespace velmora::cli
