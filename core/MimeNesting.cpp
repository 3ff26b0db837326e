#include "core/MimeNesting.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/AsciiCase.h"

namespace velmora {

namespace {

// The boundary a line declares with a "boundary=" parameter (quoted or not), empty when none.
std::string_view DeclaredBoundary(std::string_view line) {
    constexpr std::string_view kName = "boundary=";
    for (size_t equals = line.find('='); equals != std::string_view::npos; equals = line.find('=', equals + 1)) {
        if (equals + 1 < kName.size() ||
            !EqualIgnoringAsciiCase(line.substr(equals + 1 - kName.size(), kName.size()), kName)) {
            continue;
        }
        std::string_view value = line.substr(equals + 1);
        if (value.starts_with('"')) {
            value.remove_prefix(1);
            return value.substr(0, value.find('"'));
        }
        return value.substr(0, value.find_first_of("; \t\r"));
    }
    return {};
}

// Whether a line gives a part the type of a message, forwarded whole inside this one: its parts nest
// in it until the boundary of a part around it ends it.
bool OpensMessagePart(std::string_view line) {
    constexpr std::string_view kField = "content-type:";
    if (line.size() < kField.size() || !EqualIgnoringAsciiCase(line.substr(0, kField.size()), kField)) {
        return false;
    }
    std::string_view type = line.substr(kField.size());
    type.remove_prefix(std::min(type.find_first_not_of(" \t"), type.size()));
    constexpr std::string_view kMessage = "message/";
    return type.size() >= kMessage.size() && EqualIgnoringAsciiCase(type.substr(0, kMessage.size()), kMessage);
}

// What stands for a forwarded message among the boundaries: no delimiter line can end it.
constexpr std::string_view kMessagePart = "\n";

// The boundaries open at a line, innermost last, and how many times each is open.
class OpenBoundaries {
public:
    size_t Depth() const { return m_stack.size(); }

    void Open(std::string_view boundary) {
        m_stack.emplace_back(boundary);
        ++m_count[m_stack.back()];
    }

    // A delimiter line "--B" ends the parts opened inside B; a closing one "--B--" ends B too.
    void Delimiter(std::string_view line) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        const bool closing = line.ends_with("--") && line.size() > 2;
        const std::string name(closing ? line.substr(0, line.size() - 2) : line);
        if (m_count.contains(name)) {
            CloseDownTo(name, closing);
        } else if (closing && m_count.contains(std::string(line))) {
            CloseDownTo(std::string(line), false);  // a boundary that itself ends in "--"
        }
    }

private:
    void CloseDownTo(const std::string& name, bool inclusive) {
        while (m_stack.back() != name) {
            Close();
        }
        if (inclusive) {
            Close();
        }
    }

    void Close() {
        if (--m_count[m_stack.back()] == 0) {
            m_count.erase(m_stack.back());
        }
        m_stack.pop_back();
    }

    std::vector<std::string> m_stack;
    std::unordered_map<std::string, size_t> m_count;
};

}  // namespace

size_t DeepNestingStart(std::string_view message, size_t mostDepth) {
    OpenBoundaries open;
    size_t start = 0;
    while (start < message.size()) {
        const size_t end = std::min(message.find('\n', start), message.size());
        const std::string_view line = message.substr(start, end - start);
        if (line.starts_with("--")) {
            open.Delimiter(line.substr(2));
        } else {
            std::string_view opened = DeclaredBoundary(line);
            if (opened.empty() && OpensMessagePart(line)) {
                opened = kMessagePart;
            }
            if (!opened.empty()) {
                if (open.Depth() == mostDepth) {
                    return start;
                }
                open.Open(opened);
            }
        }
        start = end + 1;
    }
    return std::string_view::npos;
}

}  // namespace velmora
