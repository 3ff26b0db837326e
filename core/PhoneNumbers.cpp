#include "core/PhoneNumbers.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <variant>
#include <vector>

#include "core/phone/PhoneModule.h"
#include "fileio/AppError.h"

namespace velmora {

namespace {

// Fewer digits than this make no valid number of any region worth a look: libphonenumber takes
// tens of microseconds for each run it is given, so the short runs of digits in text (years, counts)
// are better left out before it.
constexpr int kLeastDigits = 5;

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

struct PhoneModule {
    decltype(&velmora_phone_find) find = nullptr;
    decltype(&velmora_phone_e164) e164 = nullptr;
    decltype(&velmora_phone_regions) regions = nullptr;
};

// Where the module lies: relative to the folder of the running program.
std::string PhoneModulePath() {
    std::string program(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", program.data(), program.size() - 1);
    program.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return program.substr(0, program.rfind('/') + 1) + VelmoraPhoneModulePath;
}

std::variant<PhoneModule, std::string> LoadPhoneModule() {
    const std::string path = PhoneModulePath();
    // Never closed: the functions are used until the process ends.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return "Cannot load the phone number module \"" + path + "\". " + dlerror();
    }
    PhoneModule module;
    module.find = reinterpret_cast<decltype(module.find)>(dlsym(handle, "velmora_phone_find"));
    module.e164 = reinterpret_cast<decltype(module.e164)>(dlsym(handle, "velmora_phone_e164"));
    module.regions = reinterpret_cast<decltype(module.regions)>(dlsym(handle, "velmora_phone_regions"));
    if (module.find == nullptr || module.e164 == nullptr || module.regions == nullptr) {
        return "Cannot load the phone number module \"" + path + "\". It lacks a function.";
    }
    return module;
}

// Loaded once, when a search or a region first needs it. Throws AppError when it cannot be loaded.
const PhoneModule& Module() {
    static const std::variant<PhoneModule, std::string> loaded = LoadPhoneModule();
    if (const auto* failure = std::get_if<std::string>(&loaded)) {
        throw AppError(*failure);
    }
    return std::get<PhoneModule>(loaded);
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

struct RunMatches {
    std::string_view text;
    std::size_t windowBegin;
    const std::function<void(std::size_t, std::size_t, const std::string&)>* found;
};

void TakeNumber(void* context, std::size_t start, std::size_t length, const char* e164) {
    const auto& run = *static_cast<RunMatches*>(context);
    const std::size_t matchBegin = run.windowBegin + start;
    const std::size_t matchEnd = matchBegin + length;
    const std::string_view text = run.text;
    const bool inDigits =
        (matchBegin > 0 && IsDigit(text[matchBegin - 1])) || (matchEnd < text.size() && IsDigit(text[matchEnd]));
    if (inDigits || LooksLikeDateOrYears(text.substr(matchBegin, length))) {
        return;
    }
    (*run.found)(matchBegin, matchEnd, e164);
}

// What the matcher is shown of the byte beside a run: libphonenumber refuses a number next to a
// Latin letter, "%" or a currency sign, and nothing else about that byte may count, so that a
// search that begins just after it finds what a search from the front finds. 0: nothing.
char NeighbourShown(char c) {
    if (IsAsciiLetter(c)) {
        return 'a';
    }
    return c == '%' || c == '$' ? c : 0;
}

// Numbers in the run [begin, end) of text, given to the matcher with what it is to know of the bytes
// on each side.
void FindNumbersInRun(std::string_view text, std::size_t begin, std::size_t end, const std::string& region,
                      const std::function<void(std::size_t, std::size_t, const std::string&)>& found) {
    const char before = begin > 0 ? NeighbourShown(text[begin - 1]) : 0;
    const char after = end < text.size() ? NeighbourShown(text[end]) : 0;
    std::string window;
    window.reserve(end - begin + 2);
    if (before != 0) {
        window += before;
    }
    window.append(text.substr(begin, end - begin));
    if (after != 0) {
        window += after;
    }
    RunMatches run{text, begin - (before != 0 ? 1 : 0), &found};
    Module().find(window.data(), window.size(), region.c_str(), TakeNumber, &run);
}

const std::set<std::string>& SupportedRegions() {
    static const std::set<std::string> regions = [] {
        std::string list(Module().regions(nullptr, 0), '\0');
        Module().regions(list.data(), list.size());
        list.pop_back();
        std::set<std::string> supported;
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t space = std::min(list.find(' ', at), list.size());
            supported.emplace(list.substr(at, space - at));
            at = space + 1;
        }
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
        try {
            return letters && ends && IsPhoneRegion(country) ? NormalRegion(country) : std::string{};
        } catch (const AppError&) {
            return {};  // without the module no region is known; the search says why
        }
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
    // The bytes whose neighbour the matcher is shown stay out (see NeighbourShown).
    for (int c = 0; c < 0x80; ++c) {
        const auto byte = static_cast<char>(c);
        outside[c] = !IsNumberByte(byte) && NeighbourShown(byte) == 0;
    }
    outside['\n'] = true;
    return outside;
}

std::optional<std::string> E164Form(std::string_view written, const std::string& region) {
    // "+" and at most 15 digits.
    char e164[32];
    if (Module().e164(written.data(), written.size(), region.c_str(), e164, sizeof e164) == 0) {
        return std::nullopt;
    }
    return std::string(e164);
}

}  // namespace velmora
