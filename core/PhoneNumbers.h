// Phone numbers read with libphonenumber: numbers that are valid for a region, found in text, and
// the E.164 form of a number as written. libphonenumber sits in a module loaded when first needed
// (core/phone/PhoneModule.h); every function here that needs it throws AppError when it cannot be
// loaded.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A region is a two-letter country code that libphonenumber knows ("DE", "US"), in any letter case;
// an empty one stands for none, so that only numbers with a leading "+" count.
bool IsPhoneRegion(std::string_view region);

// Every region libphonenumber knows, in alphabetical order.
std::vector<std::string> PhoneRegions();

// The region in upper case, as libphonenumber takes it.
std::string NormalRegion(std::string_view region);

// The country of the user's locale (LC_ALL, LC_TELEPHONE, LANG, such as "de_DE.UTF-8"), when
// libphonenumber knows it; else empty (also when the module cannot be loaded).
std::string RegionOfLocale();

// Calls found(begin, end, e164) for every valid phone number of region in text, leftmost first:
// written with digits, spaces, hyphens, dots, slashes, brackets and a leading "+", not within a word
// or a longer run of digits, and not a date or a range of years (2022-01-15, 15.01.2022, 1999-2022).
void FindPhoneNumbers(std::string_view text, const std::string& region,
                      const std::function<void(std::size_t begin, std::size_t end, const std::string& e164)>& found);

// True for the bytes that no number holds and that the search does not read beside one.
std::array<bool, 256> BytesOutsidePhoneNumbers();

// The E.164 form ("+4930123456") of written when it reads as a valid number of region, else none.
std::optional<std::string> E164Form(std::string_view written, const std::string& region);

}  // namespace velmora
