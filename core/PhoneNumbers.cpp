#include "core/PhoneNumbers.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace velmora {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberMatch;
using i18n::phonenumbers::PhoneNumberMatcher;
using i18n::phonenumbers::PhoneNumberUtil;

// Fewer digits than this make no valid number of any region worth a look: libphonenumber takes
// tens of microseconds for each run it is given, so the short runs of digits in text (years, counts)
// are better left out before it.
constexpr int kLeastDigits = 5;

// Each run of number characters is handed to the matcher with this many tries at most, so that a
// run of thousands of digit groups costs bounded time.
constexpr int kMaxTries = 64;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The bytes a written number is made of.
bool IsNumberByte(char c) {
    return IsDigit(c) || (c != 0 && std::strchr(" +()-./", c) != nullptr);
}

bool IsAsciiLetter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && std::isalpha(byte) != 0;
}

const PhoneNumberUtil& Util() {
    return *PhoneNumberUtil::GetInstance();
}

// The lengths of the digit groups of text and the separators between them.
void DigitGroups(std::string_view text, std::vector<std::size_t>& groups, std::string& separators) {
    std::size_t run = 0;
    for (const char c : text) {
        if (IsDigit(c)) {
            ++run;
            continue;
        }
        if (run > 0) {
            groups.push_back(run);
            run = 0;
        }
        separators += c;
    }
    if (run > 0) {
        groups.push_back(run);
    }
}

bool IsYear(std::string_view digits) {
    return digits.size() == 4 && (digits[0] == '1' || digits[0] == '2');
}

// Dates and ranges of years that libphonenumber may read as a number of some region.
bool LooksLikeDateOrYears(std::string_view written) {
    std::vector<std::size_t> groups;
    std::string separators;
    DigitGroups(written, groups, separators);
    const bool oneSeparator = separators.size() == groups.size() - 1 &&
                              separators.find_first_not_of(separators.substr(0, 1)) == std::string::npos &&
                              separators.find_first_of("-./") == 0;
    if (!oneSeparator) {
        return false;
    }
    if (groups.size() == 3) {
        const bool yearFirst = groups[0] == 4 && groups[1] <= 2 && groups[2] <= 2;
        const bool yearLast = groups[0] <= 2 && groups[1] <= 2 && groups[2] == 4;
        return yearFirst || yearLast;
    }
    if (groups.size() == 2 && groups[0] == 4 && groups[1] == 4) {
        const std::size_t split = written.find(separators[0]);
        return IsYear(written.substr(0, split)) && IsYear(written.substr(split + 1));
    }
    return false;
}

int CountDigits(std::string_view text) {
    int digits = 0;
    for (const char c : text) {
        digits += IsDigit(c) ? 1 : 0;
    }
    return digits;
}

// Numbers in the run [begin, end) of text, given to the matcher with one byte on each side where it
// is ASCII, so that it sees a number within a word as such.
void FindNumbersInRun(std::string_view text, std::size_t begin, std::size_t end, const std::string& region,
                      const std::function<void(std::size_t, std::size_t, const std::string&)>& found) {
    const std::size_t windowBegin = begin > 0 && static_cast<unsigned char>(text[begin - 1]) < 0x80 ? begin - 1 : begin;
    const std::size_t windowEnd =
        end < text.size() && static_cast<unsigned char>(text[end]) < 0x80 && text[end] != 0 ? end + 1 : end;
    const std::string window(text.substr(windowBegin, windowEnd - windowBegin));
    PhoneNumberMatcher matcher(Util(), window, region.empty() ? "ZZ" : region, PhoneNumberMatcher::VALID, kMaxTries);
    PhoneNumberMatch match;
    while (matcher.HasNext() && matcher.Next(&match)) {
        const std::size_t matchBegin = windowBegin + static_cast<std::size_t>(match.start());
        const std::size_t matchEnd = matchBegin + match.raw_string().size();
        const bool inDigits =
            (matchBegin > 0 && IsDigit(text[matchBegin - 1])) || (matchEnd < text.size() && IsDigit(text[matchEnd]));
        if (inDigits || LooksLikeDateOrYears(match.raw_string())) {
            continue;
        }
        std::string e164;
        Util().Format(match.number(), PhoneNumberUtil::E164, &e164);
        found(matchBegin, matchEnd, e164);
    }
}

const std::set<std::string>& SupportedRegions() {
    static const std::set<std::string> regions = [] {
        std::set<std::string> supported;
        Util().GetSupportedRegions(&supported);
        return supported;
    }();
    return regions;
}

}  // namespace

std::vector<std::string> PhoneRegions() {
    return {SupportedRegions().begin(), SupportedRegions().end()};
}

bool IsPhoneRegion(std::string_view region) {
    return region.empty() || SupportedRegions().contains(NormalRegion(region));
}

std::string NormalRegion(std::string_view region) {
    std::string normal(region);
    for (char& c : normal) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return normal;
}

std::string RegionOfLocale() {
    for (const char* variable : {"LC_ALL", "LC_TELEPHONE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == 0) {
            continue;
        }
        // language_COUNTRY.codeset@modifier
        const std::string_view locale(value);
        const std::size_t underscore = locale.find('_');
        if (underscore == std::string_view::npos || locale.size() < underscore + 3) {
            return {};
        }
        const std::string_view country = locale.substr(underscore + 1, 2);
        const bool letters = IsAsciiLetter(country[0]) && IsAsciiLetter(country[1]);
        const bool ends = locale.size() == underscore + 3 || std::strchr(".@", locale[underscore + 3]) != nullptr;
        return letters && ends && IsPhoneRegion(country) ? NormalRegion(country) : std::string{};
    }
    return {};
}

void FindPhoneNumbers(std::string_view text, const std::string& region,
                      const std::function<void(std::size_t begin, std::size_t end, const std::string& e164)>& found) {
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t digit = from;
        while (digit < text.size() && !IsDigit(text[digit])) {
            ++digit;
        }
        if (digit == text.size()) {
            return;
        }
        std::size_t begin = digit;
        while (begin > from && IsNumberByte(text[begin - 1])) {
            --begin;
        }
        std::size_t end = digit;
        while (end < text.size() && IsNumberByte(text[end])) {
            ++end;
        }
        // Without a region only a number with its "+" can be read.
        const std::string_view run = text.substr(begin, end - begin);
        if (CountDigits(run) >= kLeastDigits && (!region.empty() || run.find('+') != std::string_view::npos)) {
            FindNumbersInRun(text, begin, end, region, found);
        }
        from = end;
    }
}

std::array<bool, 256> BytesOutsidePhoneNumbers() {
    std::array<bool, 256> outside{};
    // libphonenumber lets a number begin with "[" and keep a "#", so those stay out as well.
    for (int c = 1; c < 0x80; ++c) {
        const auto byte = static_cast<char>(c);
        outside[c] = !IsNumberByte(byte) && !IsAsciiLetter(byte) && std::strchr("[]#", byte) == nullptr;
    }
    outside['\n'] = true;
    return outside;
}

std::optional<std::string> E164Form(std::string_view written, const std::string& region) {
    PhoneNumber number;
    if (Util().Parse(std::string(written), region.empty() ? "ZZ" : region, &number) !=
            PhoneNumberUtil::NO_PARSING_ERROR ||
        !Util().IsValidNumber(number)) {
        return std::nullopt;
    }
    std::string e164;
    Util().Format(number, PhoneNumberUtil::E164, &e164);
    return e164;
}

}  // namespace velmora
