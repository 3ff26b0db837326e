// The options of velmora-extract's link check (--check and what goes with it), read into the
// settings of a check, and their lines of the help text.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "check/LinkCheck.h"

namespace velmora::cli {

struct CheckCommand {
    bool enabled = false;  // --check, or -f check
    LinkCheckSettings settings;
};

// The getopt codes of the check's long options; they follow the tool's own.
enum CheckOptionCode { kCheck = 512, kPerHost, kMaxRequests, kTimeout, kCheckPrivate, kCacheAge };

// Whether option is one of the check's; if so, applies it (value is optarg). Throws UsageError
// for a value out of range.
bool ApplyCheckOption(int option, const char* value, CheckCommand& check);

// "1d", "12h", "30m", "45s" or a number of seconds; "0" turns the cache off.
std::optional<std::chrono::seconds> ParseDuration(std::string_view text);

// The lines of --help about the check.
std::string CheckOptionsHelp();

}  // namespace velmora::cli
