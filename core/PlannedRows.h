// The rows a search makes of the files it found: at an extract depth an archive stands for its
// members, in its place. The window and velmora-extract both plan their rows here.
#pragma once

#include <string>
#include <vector>

#include "core/containers.h"
#include "core/extraction.h"

namespace velmora {

// One row of a plan: its caption and, for a member of an archive, where the member's bytes lie.
using PlannedRow = ContainerRow;

// Appends the rows that files give at extractDepth, in order: at depth 0 one per file, deeper each
// file's rows as ListContainerRows gives them. Reads each file once at a depth, none at depth 0;
// never throws for what a file holds.
void PlanRows(const std::vector<std::string>& files, int extractDepth, std::vector<PlannedRow>& rows);

// A new pending row (NewResultRow) for a planned row of a search with pattern and extractDepth.
ResultRow MakePendingRow(const PlannedRow& planned, const std::string& pattern, int extractDepth);

}  // namespace velmora
