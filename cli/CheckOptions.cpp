/*
 * Reads the values of the link check's options into a CheckCommand and supplies their help text.
 * ApplyCheckOption gets one getopt code at a time and sends numbers through NumberInRange and the
 * cache age through ParseDuration. A bad value ends in a UsageError that names the option, while a
 * code that is not the check's returns false, so the caller can report it.
 */
#include "cli/CheckOptions.h"

#include <charconv>
#include <limits>

#include "cli/UsageError.h"

namespace velmora::cli {

namespace {

// CheckOptionsHelp writes these limits out by hand as 1-64, 1-1024 and 1-3600; change both
// together.
constexpr int kMostPerHost = 64;
constexpr int kMostRequests = 1024;
constexpr int kLongestTimeout = 3600;

int NumberInRange(const char* value, int low, int high, const std::string& option) {
    const std::string_view text(value);
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be a number: "12x" stops before the end, "" has no digits, and a value
    // too large for int sets error. The empty test comes first because front() needs a character.
    if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size() ||
        number < low || number > high) {
        throw UsageError{option + " needs a number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not '" + std::string(text) + "'"};
    }
    return number;
}

}  // namespace

std::optional<std::chrono::seconds> ParseDuration(std::string_view text) {
    if (text.empty() || text.front() == '-' || text.front() == '+') {
        return std::nullopt;
    }
    long long unit = 1;
    switch (text.back()) {
        case 'd':
            unit = 24 * 60 * 60;
            break;
        case 'h':
            unit = 60 * 60;
            break;
        case 'm':
            unit = 60;
            break;
        case 's':
            break;
        default:
            // Zero marks that the last character is no unit letter, so it stays in the text: "45"
            // is read as 45 seconds.
            unit = 0;
    }
    if (unit != 0) {
        text.remove_suffix(1);
    } else {
        unit = 1;
    }
    long long count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // "12h" gives 12 * 3600 = 43200 seconds. A bare "h" is empty by now and is refused. With count
    // held to the int range, even the factor 86400 for days cannot overflow long long.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        count > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return std::chrono::seconds(count * unit);
}

bool ApplyCheckOption(int option, const char* value, CheckCommand& check) {
    CheckOptions& options = check.settings.options;
    switch (option) {
        case kCheck:
            check.enabled = true;
            return true;
        case kPerHost:
            options.perHost = NumberInRange(value, 1, kMostPerHost, "--per-host");
            return true;
        case kMaxRequests:
            options.maxRequests = NumberInRange(value, 1, kMostRequests, "--max-requests");
            return true;
        case kTimeout:
            options.timeout = std::chrono::seconds(NumberInRange(value, 1, kLongestTimeout, "--timeout"));
            return true;
        case kCheckPrivate:
            options.checkPrivate = true;
            return true;
        case kCacheAge:
            if (const auto age = ParseDuration(value)) {
                check.settings.cacheAge = *age;
                return true;
            }
            throw UsageError{"--cache-age needs a duration such as 1d, 12h, 30m, 45s or 0, not '" + std::string(value) +
                             "'"};
        default:
            // Also the answer for getopt's '?', which ParseCommandLine turns into the reason for a
            // refused option.
            return false;
    }
}

std::string CheckOptionsHelp() {
    return "      --check          check the links found instead of listing them: one JSON object per\n"
           "                       distinct link (the format 'check'); exit status 3 when one is broken\n"
           "      --per-host N     requests at once to one host, 1-64 (default 2)\n"
           "      --max-requests N requests at once in all, 1-1024 (default 32)\n"
           "      --timeout S      seconds a request may take, 1-3600 (default 20)\n"
           "      --check-private  also check links to loopback, private and local network addresses\n"
           "      --cache-age DURATION\n"
           "                       how long verdicts ok, redirected and broken are kept in\n"
           "                       $XDG_CACHE_HOME/velmora/ (default 1d; e.g. 12h, 30m; 0: no cache)\n";
}

}  // namespace velmora::cli
