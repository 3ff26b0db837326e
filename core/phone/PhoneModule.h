// The few functions of libphonenumber that the search needs, as a module of plain C functions that
// the program loads with dlopen when a search first reads phone numbers: libphonenumber brings ICU
// and protobuf (tens of MB of mappings) that no other search should pay for at start-up.
#pragma once

#include <cstddef>

extern "C" {

// A valid number found: where it begins in the window, its length as written, and its E.164 form.
using VelmoraPhoneFound = void (*)(void* context, std::size_t start, std::size_t length, const char* e164);

// Calls found for every valid number of region (two capital letters, or "" for none) in the ASCII
// text window, leftmost first.
void velmora_phone_find(const char* window, std::size_t length, const char* region, VelmoraPhoneFound found,
                        void* context);

// Writes the E.164 form of written, NUL-ended, to out and returns its length, when written reads as a
// valid number of region; else returns 0.
std::size_t velmora_phone_e164(const char* written, std::size_t length, const char* region, char* out,
                               std::size_t outSize);

// Writes every region libphonenumber knows, in alphabetical order and separated by spaces, NUL-ended,
// to out as far as outSize allows; returns the bytes the whole list needs, NUL included.
std::size_t velmora_phone_regions(char* out, std::size_t outSize);
}

// The file name of the module and its place relative to the folder of the program that loads it:
// build/bin and build/tests, like /usr/bin, have it in ../lib/velmora/modules (a folder of its own:
// no ldconfig run is wanted for a module that only the program loads).
inline constexpr const char* VelmoraPhoneModulePath = "../lib/velmora/modules/libvelmora_phonenumbers.so";
