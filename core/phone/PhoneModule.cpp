/*
 * Finds phone numbers in a text, converts a single one and lists the known regions, all through
 * libphonenumber's one shared instance. Finding and converting treat the region alike and give
 * numbers in the same E.164 form. Nothing passes between calls except through the caller's buffers
 * and callback.
 */
#include "core/phone/PhoneModule.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberMatch;
using i18n::phonenumbers::PhoneNumberMatcher;
using i18n::phonenumbers::PhoneNumberUtil;

// Each run of number characters is handed to the matcher with this many tries at most, so that a
// run of thousands of digit groups costs bounded time.
constexpr int kMaxTries = 64;

// The library owns this instance, so it must not be deleted.
const PhoneNumberUtil& Util() {
    return *PhoneNumberUtil::GetInstance();
}

// "ZZ" is the library's unknown region: with it, a number is read only when it is written with its
// country code.
std::string RegionCode(const char* region) {
    return *region == 0 ? std::string("ZZ") : std::string(region);
}

}  // namespace

// No exception may leave a C function: a failure of the library counts as no number.
extern "C" {

__attribute__((visibility("default"))) void velmora_phone_find(const char* window, std::size_t length,
                                                               const char* region, VelmoraPhoneFound found,
                                                               void* context) {
    try {
        PhoneNumberMatcher matcher(Util(), std::string(window, length), RegionCode(region), PhoneNumberMatcher::VALID,
                                   kMaxTries);
        PhoneNumberMatch match;
        while (matcher.HasNext() && matcher.Next(&match)) {
            std::string e164;
            Util().Format(match.number(), PhoneNumberUtil::E164, &e164);
            // Start and length describe the number as written, not the E.164 text: "+44 20 7946
            // 0958" spans 16 characters, its E.164 form 13. That text lives only during the call,
            // so found must copy what it keeps. An exception thrown by found is swallowed below
            // and ends the search.
            found(context, static_cast<std::size_t>(match.start()), match.raw_string().size(), e164.c_str());
        }
    } catch (...) {
    }
}

__attribute__((visibility("default"))) std::size_t velmora_phone_e164(const char* written, std::size_t length,
                                                                      const char* region, char* out,
                                                                      std::size_t outSize) {
    try {
        PhoneNumber number;
        // Validity is asked only after a successful parse, since number is not filled in
        // otherwise.
        if (Util().Parse(std::string(written, length), RegionCode(region), &number) !=
                PhoneNumberUtil::NO_PARSING_ERROR ||
            !Util().IsValidNumber(number)) {
            return 0;
        }
        std::string e164;
        Util().Format(number, PhoneNumberUtil::E164, &e164);
        // The NUL needs room too: 13 characters need an outSize of 14, and with less out is left
        // untouched.
        if (e164.size() + 1 > outSize) {
            return 0;
        }
        std::memcpy(out, e164.c_str(), e164.size() + 1);
        return e164.size();
    } catch (...) {
        return 0;
    }
}

__attribute__((visibility("default"))) std::size_t velmora_phone_regions(char* out, std::size_t outSize) {
    // The set sorts the codes, which gives the list its alphabetical order.
    std::set<std::string> regions;
    Util().GetSupportedRegions(&regions);
    std::string joined;
    for (const std::string& region : regions) {
        joined += joined.empty() ? "" : " ";
        joined += region;
    }
    // With "AC AD AE" and an outSize of 6, five characters and the NUL are written and 9 is
    // returned; a result above outSize tells that the list was cut. An outSize of 0 writes nothing
    // and only asks for the size.
    if (outSize > 0) {
        const std::size_t copied = std::min(joined.size(), outSize - 1);
        std::memcpy(out, joined.data(), copied);
        out[copied] = 0;
    }
    return joined.size() + 1;
}
}
