#include "core/reports.h"

#include "core/ReportFormat.h"
#include "core/TextCsvReport.h"

namespace velmora {

std::string BuildTextReport(const std::vector<ResultRow>& rows) {
    return BuildReport(ReportFormat::Text, rows);
}

std::string BuildCsvReport(const std::vector<ResultRow>& rows) {
    return BuildReport(ReportFormat::Csv, rows);
}

std::string BuildClipboardSummary(const std::vector<ResultRow>& rows, const std::vector<bool>& selected) {
    std::string summary;
    for (size_t index = 0; index < rows.size() && index < selected.size(); ++index) {
        if (selected[index]) {
            AppendRowHeading(summary, rows[index]);
            summary += "-\r\n";
        }
    }
    return summary;
}

}  // namespace velmora
