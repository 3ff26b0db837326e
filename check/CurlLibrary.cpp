/*
 * Resolves the listed libcurl functions once into a shared table of pointers.
 */
#include "check/CurlLibrary.h"

#include "core/SharedLibrary.h"

namespace velmora {

namespace {

CurlLibrary Load() {
    void* handle = OpenSharedLibrary(VELMORA_LIBCURL_SONAME);
    CurlLibrary library;
#define VELMORA_CURL_LOAD(name) LoadSharedLibraryFunction(handle, VELMORA_LIBCURL_SONAME, #name, library.name);
    VELMORA_CURL_FUNCTIONS(VELMORA_CURL_LOAD)
#undef VELMORA_CURL_LOAD
    return library;
}

}  // namespace

const CurlLibrary& Curl() {
    // A throw from Load leaves the static uninitialised, so the next call runs it again.
    static const CurlLibrary library = Load();
    return library;
}

}  // namespace velmora
