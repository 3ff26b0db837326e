// Helpers of the command-line tests that compare outputs of runs and run shell command lines.
#pragma once

#include <regex>
#include <string>

namespace velmora::testing {

// A report with each searched row's time replaced by "T": the time depends on the machine, every
// other byte of a text or JSON Lines report does not.
inline std::string WithoutTimes(const std::string& report) {
    static const std::regex textTime("Time elapsed: \\d+:\\d\\d:\\d\\d(:\\d+)?\r\n");
    static const std::regex jsonTime("\"elapsed\": \"[0-9:]+\", \"elapsed_ms\": \\d+");
    return std::regex_replace(std::regex_replace(report, textTime, "Time elapsed: T\r\n"), jsonTime, "\"elapsed\": T");
}

// A path as one word of a shell command line; the tests' own folders hold no quote.
inline std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

}  // namespace velmora::testing
