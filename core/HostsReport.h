// The hosts report: every distinct host that the links of all rows point to, once, in the order in
// which it first occurs, as "<occurrences> TAB <number of files> TAB <host> LF", like the unique
// matches report. A host is compared after its ASCII letters are lower-cased; user information and
// port are not part of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/UniqueMatchesReport.h"

namespace velmora {

// True when pattern is the pattern of a link search type (tidy or not, "Any link" among them): only the matches of
// those are links. Numbers and the user's own texts have no host, whatever they look like.
bool IsLinkPattern(std::string_view pattern);

class HostsPrinter final : public DistinctTextsPrinter {
protected:
    void CountRow(const ResultRow& row, std::size_t rowNumber, DistinctTextCounts& counts) override;

private:
    std::string m_host;  // the host being counted, lower-cased; kept to spare an allocation per link
};

}  // namespace velmora
