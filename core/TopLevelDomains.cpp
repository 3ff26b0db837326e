/*
 * Loads the last label of each rule in a suffix list into a set and answers whether a label is in
 * it. The constructor reads the file and throws AppError on failure; SystemTopLevelDomains turns
 * that outcome into one stored value, which later calls return or throw again.
 */
#include "core/TopLevelDomains.h"

#include <cctype>
#include <fstream>
#include <memory>
#include <variant>

#include "core/AsciiCase.h"
#include "fileio/AppError.h"

namespace velmora {

namespace {

// A rule is the first word of its line; "*." and "!" forms end in a label all the same.
std::string_view LastLabelOfRule(std::string_view line) {
    const std::size_t end = line.find_first_of(" \t\r");
    // Without a blank in the line, end is npos and substr keeps the whole line. "co.uk" then gives
    // "uk", "*.ck" gives "ck", and a bare "*" stays "*", which the constructor leaves out.
    line = line.substr(0, end);
    const std::size_t dot = line.rfind('.');
    return dot == std::string_view::npos ? line : line.substr(dot + 1);
}

}  // namespace

TopLevelDomains::TopLevelDomains(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw AppError("Cannot read the list of top-level domains \"" + path + "\".");
    }
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line.starts_with("//") || line[0] == ' ' || line[0] == '\t' || line[0] == '\r') {
            continue;
        }
        const std::string_view label = LastLabelOfRule(line);
        if (!label.empty() && label != "*") {
            m_labels.insert(LowerAscii(label));
        }
    }
    if (m_labels.empty()) {
        throw AppError("The list of top-level domains \"" + path + "\" holds no domain.");
    }
}

bool TopLevelDomains::Contains(std::string_view label) const {
    return m_labels.contains(LowerAscii(label));
}

const TopLevelDomains& SystemTopLevelDomains() {
    // An AppError is stored as text, since an exception leaving the initialiser would leave the
    // static unset and have the next call read the file again.
    static const std::variant<std::unique_ptr<TopLevelDomains>, std::string> loaded =
        []() -> std::variant<std::unique_ptr<TopLevelDomains>, std::string> {
        try {
            return std::make_unique<TopLevelDomains>(std::string(SystemPublicSuffixList));
        } catch (const AppError& error) {
            return std::string(error.what());
        }
    }();
    if (const auto* failure = std::get_if<std::string>(&loaded)) {
        throw AppError(*failure);
    }
    return *std::get<std::unique_ptr<TopLevelDomains>>(loaded);
}

}  // namespace velmora
