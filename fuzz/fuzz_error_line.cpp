// Fuzzing of the error line built from a language file's msgIsNotFileFolder: any template either
// gives the line the plain rule gives ("%s" once for the path, "%%" for a percent sign, CR LF after)
// or is refused with the program's error, and the expansion of a missing entry reports the same line.
// Input: the template (two-byte length), then the path.
#include <clocale>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "core/expansion.h"
#include "fileio/AppError.h"
#include "i18n/UnitMsgs.h"

namespace {

using velmora::fuzzing::Require;

// No value when the template asks for anything but one text argument.
std::optional<std::string> ReferenceLine(std::string_view templateText, std::string_view path) {
    std::string line;
    bool pathUsed = false;
    for (std::size_t i = 0; i < templateText.size(); ++i) {
        if (templateText[i] != '%') {
            line += templateText[i];
        } else if (i + 1 < templateText.size() && templateText[i + 1] == '%') {
            line += '%';
            ++i;
        } else if (i + 1 < templateText.size() && templateText[i + 1] == 's' && !pathUsed) {
            line += path;
            pathUsed = true;
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return line + "\r\n";
}

std::optional<std::string> Attempt(const auto& build) {
    try {
        return build();
    } catch (const velmora::AppError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    fuzzing::FuzzInput input(data, size);
    const std::string_view templateText = input.TakeString();
    const std::string_view name = input.TakeRest();

    const std::optional<std::string> expected = ReferenceLine(templateText, name);
    Require(Attempt([&] { return FormatErrorLine(templateText, name); }) == expected,
            "the line differs from the reference");

    // Below a folder that does not exist no name can reach a real file, whatever ".." it holds.
    const std::string missing = "/nonexistent-velmora-fuzz/" + std::string(name.substr(0, name.find('\0')));
    Messages().msgIsNotFileFolder = std::string(templateText);
    const std::vector<std::string> entries = {missing};
    const auto summary = Attempt([&] {
        return ExpandEntries(entries, "(x)", [](const std::string&, const std::string&) {
            Require(false, "a missing entry became a row");
        });
    });
    Require(summary == ReferenceLine(templateText, missing), "the summary differs from the reference line");
    return 0;
}
