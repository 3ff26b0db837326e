// Renders the report text of a row of millions of matches on two threads: the calling thread
// renders every other range of matches straight into the report, a helper thread the ranges between
// into a buffer of its own, which the calling thread hands to the spill (or appends) in turn. Where a
// second core is free, such a row's text is ready in about half the time, and the report keeps its
// order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/ReportPrinter.h"

namespace velmora {

// Appends the text of the items from first up to last (not included) to out, offering out to spill
// (which may be empty) as it grows.
using RangeRenderFn = std::function<void(std::size_t first, std::size_t last, std::string& out, const SpillFn& spill)>;

// Rows with fewer items than this are rendered by the calling thread alone: starting a thread would
// cost more than it saves.
inline constexpr std::size_t kTwoThreadRenderLeastItems = std::size_t{1} << 17;

// Renders count items in ranges of rangeItems, in order, into out: as described above once count
// reaches kTwoThreadRenderLeastItems and a thread can be made, else all on the calling thread. What
// render or spill throws on either thread is thrown here, after the helper has stopped.
void RenderOnTwoThreads(std::size_t count, std::size_t rangeItems, const RangeRenderFn& render, std::string& out,
                        const SpillFn& spill);

}  // namespace velmora
