// Fuzzing of the name=value list that language and settings files are read into: any bytes split into
// the lines a plain reading of the rules gives, written back they read the same, and lookups and
// changes find the first line of a name in any ASCII letter case. Input: a short name, a short value,
// then the file's bytes.
#include <clocale>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "ReferenceMatcher.h"
#include "i18n/NameValueList.h"

namespace {

using velmora::fuzzing::LowerAscii;
using velmora::fuzzing::Require;

// A zero byte ends the text; lines end at CR, LF or CR LF; a last line without a line end counts.
std::vector<std::string> ReferenceLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        line += c;
        open = true;
    }
    if (open) {
        lines.push_back(line);
    }
    return lines;
}

bool SameName(std::string_view a, std::string_view b) {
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

// Index of the first line whose text before its first "=" is name, or -1.
long ReferenceFind(const std::vector<std::string>& lines, std::string_view name) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t equals = lines[i].find('=');
        if (equals != std::string::npos && SameName(std::string_view(lines[i]).substr(0, equals), name)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

std::string ReferenceValue(const std::vector<std::string>& lines, std::string_view name) {
    const long index = ReferenceFind(lines, name);
    return index < 0 ? std::string() : lines[index].substr(lines[index].find('=') + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using velmora::NameValueList;
    velmora::fuzzing::FuzzInput input(data, size);
    const std::string_view name = input.TakeShortString();
    const std::string_view value = input.TakeShortString();
    const std::string_view bytes = input.TakeRest();

    NameValueList list = NameValueList::FromBytes(bytes);
    std::vector<std::string> lines = ReferenceLines(bytes);
    Require(list.Lines() == lines, "lines differ from the reference split");
    Require(NameValueList::FromBytes(list.ToBytes()).Lines() == lines, "written back, the lines read differently");

    // Every name the file holds, looked up in upper case, finds its first line.
    for (std::size_t i = 0; i < lines.size() && i < 64; ++i) {
        const std::size_t equals = lines[i].find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string upper = lines[i].substr(0, equals);
        for (char& c : upper) {
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        Require(list.Value(upper) == ReferenceValue(lines, upper), "lookup differs from the reference");
    }
    Require(list.Value(name) == ReferenceValue(lines, name), "lookup of the given name differs");
    // The one-pass look-up of several names gives what one look-up per name gives.
    const std::vector<std::string> values = list.Values({name, value, name});
    Require(values.size() == 3 && values[0] == ReferenceValue(lines, name) &&
                values[1] == ReferenceValue(lines, value) && values[2] == values[0],
            "one-pass lookup differs from the reference");

    // A name that a line can carry: no "=" and nothing that ends a line.
    if (name.find_first_of(std::string_view("=\r\n\0", 4)) != std::string_view::npos) {
        return 0;
    }
    const long index = ReferenceFind(lines, name);
    list.SetValue(name, value);
    if (value.empty()) {
        if (index >= 0) {
            lines.erase(lines.begin() + index);
        }
    } else if (index >= 0) {
        lines[index] = std::string(name) + "=" + std::string(value);
    } else {
        lines.push_back(std::string(name) + "=" + std::string(value));
    }
    Require(list.Lines() == lines, "setting a value changed other lines than the reference");
    return 0;
}
