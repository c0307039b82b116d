// libcurl, opened when the first request goes out rather than when the program starts. It brings
// some thirty libraries (TLS, Kerberos, LDAP and their chains), several of which read their
// configuration as they load; none of that belongs on the path to the first frame, and a
// program that never sends a request never pays for it.
#pragma once

#include <curl/curl.h>

#include <string>

namespace Kavro {

// clang-format off
#define KAVRO_CURL_FUNCTIONS(F) \
    F(global_init) \
    F(easy_strerror) \
    F(easy_init) \
    F(easy_cleanup) \
    F(easy_setopt) \
    F(easy_getinfo) \
    F(slist_append) \
    F(slist_free_all) \
    F(multi_init) \
    F(multi_cleanup) \
    F(multi_setopt) \
    F(multi_add_handle) \
    F(multi_remove_handle) \
    F(multi_perform) \
    F(multi_info_read) \
    F(multi_poll) \
    F(multi_wakeup)
// clang-format on

// The libcurl functions the HTTP client calls, as the loaded library has them.
struct CurlFunctions {
#define KAVRO_CURL_FIELD(name) decltype(&::curl_##name) name = nullptr;
    KAVRO_CURL_FUNCTIONS(KAVRO_CURL_FIELD)
#undef KAVRO_CURL_FIELD
};

namespace CurlLibrary {

// Loads and starts libcurl (once: later calls give the same result). Null, with the reason in
// `error`, when it cannot be loaded or started. Safe to call from any thread.
const CurlFunctions* Load(std::string& error);

} // namespace CurlLibrary

// The loaded functions: only valid once Load() has succeeded.
const CurlFunctions& Curl();

} // namespace Kavro
