#include "i18n/NameValueList.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <utility>

#include "fileio/ByteSource.h"

namespace velmora {

namespace {

// Names compare byte by byte under the current LC_CTYPE, so a language file may spell a key in any
// letter case; blanks are part of the name, never trimmed.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

NameValueList NameValueList::FromBytes(std::string_view bytes) {
    NameValueList list;
    list.m_bytes = bytes.substr(0, bytes.find('\0'));
    return list;
}

NameValueList NameValueList::LoadFromFile(const std::string& path, size_t mostBytes) {
    NameValueList list;
    if (mostBytes == SIZE_MAX) {
        list.m_bytes = ReadFileText(path);
    } else {
        // As ReadToEnd reads, up to the bound: a file that reports no size (in /proc) is read on.
        FileSource file(path);
        size_t room = std::min(mostBytes, std::max<size_t>(file.ExpectedSize() + 1, 4096));
        size_t done = 0;
        for (;;) {
            list.m_bytes.resize(room);
            done += file.Read(list.m_bytes.data() + done, room - done);
            if (done < room || room == mostBytes) {
                break;
            }
            room = room > mostBytes / 2 ? mostBytes : room * 2;
        }
        list.m_bytes.resize(done);
    }
    const size_t zero = list.m_bytes.find('\0');
    if (zero != std::string::npos) {
        list.m_bytes.resize(zero);
    }
    return list;
}

NameValueList::LineSpan NameValueList::LineAt(size_t begin) const {
    const char* const bytes = m_bytes.data();
    const size_t size = m_bytes.size();
    size_t end = begin;
    while (end < size && bytes[end] != '\r' && bytes[end] != '\n') {
        ++end;
    }
    size_t next = end;
    if (next < size) {
        ++next;
        if (bytes[end] == '\r' && next < size && bytes[next] == '\n') {
            ++next;
        }
    }
    return {begin, end, next};
}

std::string_view NameValueList::Text(const LineSpan& line) const {
    if (m_lines) {
        return (*m_lines)[line.begin];
    }
    return std::string_view(m_bytes).substr(line.begin, line.end - line.begin);
}

template <class Visit>
void NameValueList::ForEachLine(Visit visit) const {
    if (m_lines) {
        for (size_t index = 0; index < m_lines->size(); ++index) {
            if (!visit(LineSpan{index, index, index + 1})) {
                return;
            }
        }
        return;
    }
    for (size_t begin = 0; begin < m_bytes.size();) {
        const LineSpan line = LineAt(begin);
        if (!visit(line)) {
            return;
        }
        begin = line.next;
    }
}

// Only lines holding "=" have a name, so the walk jumps from one "=" to the next: the lines between
// cost no more than the search for a byte.
template <class Visit>
void NameValueList::ForEachNamedLine(Visit visit) const {
    if (m_lines) {
        ForEachLine([&](const LineSpan& line) {
            const std::string_view text = Text(line);
            const size_t equals = text.find('=');
            return equals == std::string_view::npos || visit(line, text.substr(0, equals), text.substr(equals + 1));
        });
        return;
    }
    const std::string_view bytes = m_bytes;
    size_t begin = 0;  // always the start of a line
    while (begin < bytes.size()) {
        const size_t equals = bytes.find('=', begin);
        if (equals == std::string_view::npos) {
            return;
        }
        const size_t lineEnd = bytes.substr(begin, equals - begin).find_last_of("\r\n");
        const LineSpan line = LineAt(lineEnd == std::string_view::npos ? begin : begin + lineEnd + 1);
        if (!visit(line, bytes.substr(line.begin, equals - line.begin),
                   bytes.substr(equals + 1, line.end - equals - 1))) {
            return;
        }
        begin = line.next;
    }
}

NameValueList::LineSpan NameValueList::FindLine(std::string_view name) const {
    LineSpan found{std::string::npos, 0, 0};
    ForEachNamedLine([&](const LineSpan& line, std::string_view lineName, std::string_view) {
        if (SameNameIgnoringCase(lineName, name)) {
            found = line;
            return false;
        }
        return true;
    });
    return found;
}

std::string NameValueList::Value(std::string_view name) const {
    const LineSpan line = FindLine(name);
    if (line.begin == std::string::npos) {
        return {};
    }
    const std::string_view text = Text(line);
    return std::string(text.substr(text.find('=') + 1));
}

std::vector<std::string> NameValueList::Values(const std::vector<std::string_view>& names) const {
    std::vector<std::string> values(names.size());
    std::vector<bool> found(names.size(), false);
    size_t missing = names.size();
    ForEachNamedLine([&](const LineSpan&, std::string_view lineName, std::string_view value) {
        for (size_t index = 0; index < names.size(); ++index) {
            if (!found[index] && SameNameIgnoringCase(lineName, names[index])) {
                values[index] = value;
                found[index] = true;
                --missing;
            }
        }
        return missing > 0;
    });
    return values;
}

void NameValueList::SetValue(std::string_view name, std::string_view value) {
    std::string text;
    text.reserve(name.size() + 1 + value.size() + 2);
    text.append(name).append("=").append(value);
    if (!value.empty() && !m_lines && text.find_first_of("\r\n") != std::string::npos) {
        m_lines = Lines();
        m_bytes.clear();
    }
    const LineSpan line = FindLine(name);
    const bool found = line.begin != std::string::npos;
    if (m_lines) {
        if (value.empty() && found) {
            m_lines->erase(m_lines->begin() + static_cast<std::ptrdiff_t>(line.begin));
        } else if (!value.empty() && found) {
            (*m_lines)[line.begin] = std::move(text);
        } else if (!value.empty()) {
            m_lines->push_back(std::move(text));
        }
        return;
    }
    if (value.empty()) {
        if (found) {
            // A lone CR before the line and an LF after it would join into one line end: the LF's
            // empty line would vanish. Keeping an LF of the removed line's own keeps them apart.
            const bool wouldJoin = line.begin > 0 && m_bytes[line.begin - 1] == '\r' && line.next < m_bytes.size() &&
                                   m_bytes[line.next] == '\n';
            m_bytes.replace(line.begin, line.next - line.begin, wouldJoin ? "\n" : "");
        }
        return;
    }
    if (found) {
        m_bytes.replace(line.begin, line.end - line.begin, text);
        return;
    }
    // A last line without a line end gets one, so that the new line starts a line of its own.
    if (!m_bytes.empty() && m_bytes.back() != '\r' && m_bytes.back() != '\n') {
        m_bytes += "\r\n";
    }
    m_bytes += text;
    m_bytes += "\r\n";
}

std::string NameValueList::ToBytes() const {
    std::string bytes;
    bytes.reserve(m_bytes.size() + m_bytes.size() / 8 + 2);
    ForEachLine([&](const LineSpan& line) {
        bytes.append(Text(line)).append("\r\n");
        return true;
    });
    return bytes;
}

std::vector<std::string> NameValueList::Lines() const {
    std::vector<std::string> lines;
    ForEachLine([&](const LineSpan& line) {
        lines.emplace_back(Text(line));
        return true;
    });
    return lines;
}

}  // namespace velmora
