// The top-level domains that e-mail addresses are checked against, read from the Public Suffix List
// that the system keeps (Debian's publicsuffix package).
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace velmora {

inline constexpr std::string_view SystemPublicSuffixList = "/usr/share/publicsuffix/public_suffix_list.dat";

class TopLevelDomains {
public:
    // Reads the last label of every rule in the list at path (comments and blank lines skipped).
    // Throws AppError naming the file when it cannot be read or holds no rule.
    explicit TopLevelDomains(const std::string& path);

    // label in any letter case (ASCII), without dots.
    bool Contains(std::string_view label) const;
    std::size_t Size() const { return m_labels.size(); }

private:
    std::unordered_set<std::string> m_labels;  // lower case
};

// The system's list, read once, at the first call (the program calls it at start-up). Throws AppError
// at every call when it could not be read.
const TopLevelDomains& SystemTopLevelDomains();

}  // namespace velmora
