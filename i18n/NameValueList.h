// An ordered list of text lines read as name=value pairs: the format of language files and of the
// settings file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class NameValueList {
public:
    // Splits bytes into lines at CR, LF or CR LF. A zero byte ends the text; a last line without a
    // line end is a line; a final line end adds no empty line.
    static NameValueList FromBytes(std::string_view bytes);

    // Reads a whole file. Throws AppError "Cannot open file ..." when it cannot be read.
    static NameValueList LoadFromFile(const std::string& path);

    // The text after the first "=" of the first line whose name (the text before its first "=")
    // equals name without regard to letter case and without trimming; empty text when none does.
    std::string Value(std::string_view name) const;

    // A non-empty value replaces the first matching line by name "=" value, or appends that line;
    // an empty value deletes the first matching line.
    void SetValue(std::string_view name, std::string_view value);

    // Every line followed by CR LF.
    std::string ToBytes() const;

    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    // Index of the first line named name, or -1.
    long FindLine(std::string_view name) const;

    std::vector<std::string> m_lines;
};

}  // namespace velmora
