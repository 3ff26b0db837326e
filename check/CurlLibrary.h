// libcurl, loaded the first time a link is checked or parsed. Linked at start, the library and what
// it pulls in (TLS, Kerberos, LDAP, SSH and a dozen more) cost every run of the programs about 7 ms
// before they read a byte, while only a link check needs it.
#pragma once

#include <curl/curl.h>

// Every function of the library that the program calls.
#define VELMORA_CURL_FUNCTIONS(X) \
    X(curl_easy_cleanup)          \
    X(curl_easy_getinfo)          \
    X(curl_easy_init)             \
    X(curl_easy_reset)            \
    X(curl_easy_setopt)           \
    X(curl_easy_strerror)         \
    X(curl_free)                  \
    X(curl_global_init)           \
    X(curl_multi_add_handle)      \
    X(curl_multi_cleanup)         \
    X(curl_multi_info_read)       \
    X(curl_multi_init)            \
    X(curl_multi_perform)         \
    X(curl_multi_poll)            \
    X(curl_multi_remove_handle)   \
    X(curl_multi_setopt)          \
    X(curl_multi_wakeup)          \
    X(curl_url)                   \
    X(curl_url_cleanup)           \
    X(curl_url_get)               \
    X(curl_url_set)

namespace velmora {

// The library's functions, named as the library names them.
struct CurlLibrary {
#define VELMORA_CURL_POINTER(name) decltype(&::name) name = nullptr;
    VELMORA_CURL_FUNCTIONS(VELMORA_CURL_POINTER)
#undef VELMORA_CURL_POINTER
};

// Loads the library once per process. Throws AppError "Cannot load <library>. <reason>" when it
// cannot be loaded or lacks a function; the next call tries again.
const CurlLibrary& Curl();

}  // namespace velmora
