#include "i18n/NameValueList.h"

#include <cctype>
#include <utility>

#include "core/extraction.h"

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
    bytes = bytes.substr(0, bytes.find('\0'));
    NameValueList list;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            list.m_lines.emplace_back(bytes.substr(start));
            break;
        }
        list.m_lines.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') {
            ++start;
        }
    }
    return list;
}

NameValueList NameValueList::LoadFromFile(const std::string& path) {
    return FromBytes(ReadFileText(path));
}

long NameValueList::FindLine(std::string_view name) const {
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const std::string_view line = m_lines[i];
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos && SameNameIgnoringCase(line.substr(0, equals), name)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

std::string NameValueList::Value(std::string_view name) const {
    const long index = FindLine(name);
    if (index < 0) {
        return {};
    }
    const std::string& line = m_lines[static_cast<size_t>(index)];
    return line.substr(line.find('=') + 1);
}

void NameValueList::SetValue(std::string_view name, std::string_view value) {
    const long index = FindLine(name);
    if (value.empty()) {
        if (index >= 0) {
            m_lines.erase(m_lines.begin() + index);
        }
        return;
    }
    std::string line;
    line.reserve(name.size() + 1 + value.size());
    line.append(name).append("=").append(value);
    if (index >= 0) {
        m_lines[static_cast<size_t>(index)] = std::move(line);
    } else {
        m_lines.push_back(std::move(line));
    }
}

std::string NameValueList::ToBytes() const {
    std::string bytes;
    for (const std::string& line : m_lines) {
        bytes.append(line).append("\r\n");
    }
    return bytes;
}

}  // namespace velmora
