/*
 * Feeds the lower-cased host of each link match to the distinct text counts, so that "Example.org"
 * and "example.org" count as one; rows of other patterns add nothing.
 */
#include "core/HostsReport.h"

#include "core/LinkHost.h"
#include "core/RefinedSearch.h"
#include "core/patterns.h"

namespace velmora {

bool IsLinkPattern(std::string_view pattern) {
    // A refined pattern is judged by its search type alone and is not compared with the table.
    if (const std::optional<RefinedSearch> refined = ReadRefinedPattern(pattern)) {
        return IsLinkSearchType(refined->searchType);
    }
    for (int type = 0; type < LinkPatternCount; ++type) {
        if (SearchTypeTable[type].kind == SearchKind::Link && LinkPatterns[type] == pattern) {
            return true;
        }
    }
    return false;
}

void HostsPrinter::CountRow(const ResultRow& row, std::size_t rowNumber, DistinctTextCounts& counts) {
    if (!IsLinkPattern(row.pattern)) {
        return;
    }
    row.matches->ForEach([&](std::string_view link) {
        const std::string_view host = LinkHost(link);
        if (!host.empty()) {
            LowerCaseAscii(host, m_host);
            counts.CountOccurrence(m_host, rowNumber);
        }
    });
}

}  // namespace velmora
