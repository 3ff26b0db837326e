#include "core/HostsReport.h"

#include "core/LinkHost.h"
#include "core/patterns.h"

namespace velmora {

bool IsLinkPattern(std::string_view pattern) {
    for (int type = 0; type < LinkPatternCount; ++type) {
        if (SearchTypeTable[type].kind == SearchKind::Link && LinkPatterns[type] == pattern) {
            return true;
        }
    }
    return false;
}

void HostsPrinter::AppendRow(std::string&, const ResultRow& row, std::string_view, const SpillFn&) {
    const std::size_t rowNumber = ++m_rows;  // from 1, so that no host has counted this row yet
    if (!row.matches || !IsLinkPattern(row.pattern)) {
        return;
    }
    row.matches->ForEach([&](std::string_view link) {
        const std::string_view host = LinkHost(link);
        if (!host.empty()) {
            LowerCaseAscii(host, m_host);
            m_counts.CountOccurrence(m_host, rowNumber);
        }
    });
}

void HostsPrinter::AppendEnd(std::string& out, const SpillFn& spill) {
    m_counts.AppendLines(out, spill);
}

}  // namespace velmora
