/*
 * Writes a result row as one JSON object on one line, and offers the text encoding and the time
 * parsing it is built from. AppendJsonText validates a text first and then picks the form: an
 * escaped string for valid UTF-8, Base64 in an object for the rest. The string writer relies on
 * that check, as it copies bytes from 0x80 on unchanged. AppendRow only appends to out, and lets
 * spill see it after each match.
 */
#include "core/JsonLinesReport.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace velmora {

namespace {

// The number of bytes of the UTF-8 sequence that starts at text[at], or 0 when none does.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
    const auto byte = [&](size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80;   // the range of the second byte, narrowed for overlong forms,
    unsigned char high = 0xBF;  // surrogates and code points beyond U+10FFFF
    // Leads 0xC0 and 0xC1 could only begin overlong forms and fall through to 0, as do stray
    // continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test comes first: it keeps the reads of the second and later bytes inside text
    // when a sequence is cut off at the end.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (size_t next = at + 2; next < at + length; ++next) {
        if (byte(next) < 0x80 || byte(next) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void AppendBase64(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        const uint32_t group = static_cast<unsigned char>(bytes[at]) << 16 |
                               static_cast<unsigned char>(bytes[at + 1]) << 8 |
                               static_cast<unsigned char>(bytes[at + 2]);
        out += kDigits[group >> 18];
        out += kDigits[group >> 12 & 63];
        out += kDigits[group >> 6 & 63];
        out += kDigits[group & 63];
    }
    // 0, 1 or 2 bytes remain, and the output is padded to four digits. Example: the single byte FF
    // makes the group 0xFF0000, whose first two digits are 63 and 48, giving "/w==".
    const size_t left = bytes.size() - at;
    if (left > 0) {
        const uint32_t group = static_cast<unsigned char>(bytes[at]) << 16 |
                               (left == 2 ? static_cast<unsigned char>(bytes[at + 1]) << 8 : 0);
        out += kDigits[group >> 18];
        out += kDigits[group >> 12 & 63];
        out += left == 2 ? kDigits[group >> 6 & 63] : '=';
        out += '=';
    }
}

// A valid UTF-8 text as a JSON string: quote, backslash and control characters escaped, the rest as it is.
void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

bool AllDigits(std::string_view text) {
    // An empty text is refused, which also rejects empty fields such as the one in "01::03".
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

void AppendJsonText(std::string& out, std::string_view text) {
    if (IsValidUtf8(text)) {
        AppendJsonString(out, text);
        return;
    }
    out += "{\"bytes\": \"";
    AppendBase64(out, text);
    out += "\"}";
}

std::optional<unsigned long long> ElapsedMilliseconds(std::string_view text) {
    // Milliseconds per hour, minute, second and millisecond, in field order. Example:
    // "01:02:03:004" gives 3,600,000 + 120,000 + 3,000 + 4 = 3,723,004.
    static constexpr std::array<unsigned long long, 4> kUnits{3'600'000, 60'000, 1'000, 1};
    unsigned long long total = 0;
    for (size_t field = 0; field < kUnits.size(); ++field) {
        const size_t colon = text.find(':');
        const std::string_view digits = text.substr(0, colon);
        unsigned long long value = 0;
        // Nine digits at most keep value and total far below overflow, even in the hours field.
        // Fields have no upper limit of their own, so "00:90:00" counts as 90 minutes.
        if (!AllDigits(digits) || digits.size() > 9) {
            return std::nullopt;
        }
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        total += value * kUnits[field];
        // In the last field find gave npos, so substr took all the rest.
        if (colon == std::string_view::npos) {
            // Hours, minutes and seconds at least; the milliseconds may be missing.
            return field >= 2 ? std::optional(total) : std::nullopt;
        }
        text.remove_prefix(colon + 1);
    }
    return std::nullopt;  // a fifth field
}

void JsonLinesPrinter::AppendRow(std::string& out, const ResultRow& row, std::string_view failure,
                                 const SpillFn& spill) {
    out += "{\"path\": ";
    AppendJsonText(out, row.path);
    out += ", \"count\": ";
    // A decimal number without leading zeros is a JSON number; the count text is always one.
    if (AllDigits(row.countText) && (row.countText.size() == 1 || row.countText.front() != '0')) {
        out += row.countText;
    } else {
        // A count text that is empty or has leading zeros, such as "007", would not be a valid
        // JSON number and is written as a text.
        AppendJsonText(out, row.countText);
    }
    out += ", \"elapsed\": ";
    AppendJsonText(out, row.elapsedText);
    out += ", \"elapsed_ms\": ";
    const std::optional<unsigned long long> milliseconds = ElapsedMilliseconds(row.elapsedText);
    // An elapsed text of another shape gives null here, while "elapsed" still carries it as it is.
    out += milliseconds ? std::to_string(*milliseconds) : "null";
    out += ", \"status\": ";
    AppendJsonText(out, row.statusText);
    if (!failure.empty()) {
        out += ", \"error\": ";
        AppendJsonText(out, failure);
    }
    out += ", \"matches\": [";
    // A row without matches still gets an empty array, so the key is there on each line.
    if (row.matches) {
        bool first = true;
        for (const std::string_view match : *row.matches) {
            out += first ? "" : ", ";
            first = false;
            AppendJsonText(out, match);
            if (spill) {
                // Called in the middle of the object: out may end inside the array here, and the
                // closing "]}" follows only after the last match.
                spill(out);
            }
        }
    }
    out += "]}\n";
}

}  // namespace velmora
