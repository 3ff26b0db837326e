// An ordered list of text lines read as name=value pairs: the format of language files and of the
// settings file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The lines are kept as the file's own bytes, each line a slice of them, so that a file of millions
// of lines costs its size in memory and one pass to look a name up.
class NameValueList {
public:
    // Splits bytes into lines at CR, LF or CR LF. A zero byte ends the text; a last line without a
    // line end is a line; a final line end adds no empty line.
    static NameValueList FromBytes(std::string_view bytes);

    // Reads a whole file, or its first mostBytes bytes: what lies beyond counts as damage, as what
    // follows a zero byte does. Throws AppError "Cannot open file ..." when it cannot be read.
    static NameValueList LoadFromFile(const std::string& path, size_t mostBytes = SIZE_MAX);

    // The text after the first "=" of the first line whose name (the text before its first "=")
    // equals name without regard to letter case and without trimming; empty text when none does.
    std::string Value(std::string_view name) const;

    // Value of each of names, all found in one pass over the lines.
    std::vector<std::string> Values(const std::vector<std::string_view>& names) const;

    // A non-empty value replaces the first matching line by name "=" value, or appends that line;
    // an empty value deletes the first matching line.
    void SetValue(std::string_view name, std::string_view value);

    // Every line followed by CR LF.
    std::string ToBytes() const;

    std::vector<std::string> Lines() const;

private:
    // One line: its text [begin, end) and where the next line starts.
    struct LineSpan {
        size_t begin;
        size_t end;
        size_t next;
    };
    LineSpan LineAt(size_t begin) const;

    // Calls visit(line) for each line in order until it returns false.
    template <class Visit>
    void ForEachLine(Visit visit) const;

    // Calls visit(line, name, value) for each line that holds "=", in order, until it returns false.
    template <class Visit>
    void ForEachNamedLine(Visit visit) const;

    // The first line named name, or a span with begin == npos.
    LineSpan FindLine(std::string_view name) const;

    // The text of a line found by the walks.
    std::string_view Text(const LineSpan& line) const;

    std::string m_bytes;  // the text up to its first zero byte, line ends as read
    // A line that SetValue writes holding a line break (a chosen path may hold one) cannot be a slice
    // of one text: from then on the list keeps each line as a string of its own, and a LineSpan's
    // begin is the line's index.
    std::optional<std::vector<std::string>> m_lines;
};

}  // namespace velmora
