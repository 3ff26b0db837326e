// A table of cases for the reports: the rows a search left and the whole report they make.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "core/ReportFormat.h"
#include "core/extraction.h"

namespace velmora::testing {

struct ReportCase {
    const char* name;
    std::vector<ResultRow> rows;
    std::string expected;
};

// Builds each case's report in the given format and compares it with the case's text.
inline void ExpectReports(ReportFormat format, std::span<const ReportCase> cases) {
    for (const ReportCase& c : cases) {
        EXPECT_EQ(BuildReport(format, c.rows), c.expected) << c.name;
    }
}

}  // namespace velmora::testing
