/*
 * Turns found files into planned rows, and a planned row into a pending result row; planning
 * appends to the caller's vector, so successive calls build up one plan.
 */
#include "core/PlannedRows.h"

#include <utility>

namespace velmora {

void PlanRows(const std::vector<std::string>& files, int extractDepth, std::vector<PlannedRow>& rows) {
    if (extractDepth == 0) {
        for (const std::string& file : files) {
            // The null member marks a row that stands for the file itself.
            rows.push_back({file, nullptr});
        }
        return;
    }
    for (const std::string& file : files) {
        ListContainerRows(file, extractDepth, [&rows](ContainerRow row) { rows.push_back(std::move(row)); });
    }
}

ResultRow MakePendingRow(const PlannedRow& planned, const std::string& pattern, int extractDepth) {
    ResultRow row = NewResultRow(planned.caption, pattern);
    row.extractDepth = extractDepth;
    row.member = planned.member;
    return row;
}

}  // namespace velmora
