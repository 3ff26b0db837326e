// The link check of velmora-extract: the distinct links of the rows are judged and written as the
// check report, in the order in which they were first found, each line as soon as the links before
// it are judged.
#pragma once

#include <functional>
#include <string_view>

#include "check/DistinctLinks.h"
#include "check/LinkCheck.h"
#include "cli/ReportWriter.h"

namespace velmora::cli {

// Returns true when at least one link is broken. message receives a cache that could not be
// written. Throws AppError when libcurl cannot be set up or the output refuses bytes.
bool RunLinkCheck(const DistinctLinks& links, const LinkCheckSettings& settings, ReportWriter& writer,
                  const std::function<void(std::string_view)>& message);

}  // namespace velmora::cli
