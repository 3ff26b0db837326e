// Searches the files of one run on several threads and hands every row back on the calling thread
// in row order, so that the output never depends on how many threads searched.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/PlannedRows.h"
#include "core/extraction.h"

namespace velmora::cli {

// One finished row: searched, or left as a failed search leaves it (status msgExtracting, no match
// list) with the failure's message in failure. Runs on the calling thread.
using RowFinishedFn = std::function<void(size_t index, const ResultRow& row, const std::string& failure)>;

// Called on the calling thread between rows, and every few milliseconds while it waits for one.
using TickFn = std::function<void()>;

// What the rows of one batch of a run are made of: the planned rows, and one pattern and extract
// depth for all.
struct RowPlan {
    std::vector<PlannedRow> rows;
    std::string pattern;
    int extractDepth = 0;
    MatchDetail detail = MatchDetail::None;  // what each row's search works out beside its matches
};

// Makes a pending row of each planned row and searches it as the extraction pass does, up to jobs
// files at once. A row that cannot be made for want of memory fails as its search would. The consecutive members of one
// archive are searched by one thread in order, so that the archive is read once. A row exists only from its search
// until rowFinished has seen it, so memory holds only the rows searched ahead of the next one to hand back, and their
// number is bounded. An exception from rowFinished stops the search and is passed on once every thread has ended.
void SearchInOrder(const RowPlan& plan, int jobs, const RowFinishedFn& rowFinished, const TickFn& tick);

}  // namespace velmora::cli
