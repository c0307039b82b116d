#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace Kavro {
namespace {

// libcurl's ABI has kept this name since 2006.
constexpr const char* kLibraryName = "libcurl.so.4";

CurlFunctions g_functions;
std::string g_error;
std::once_flag g_once;

void LoadOnce() {
    // Kept loaded for the rest of the process: transfers, their threads and TLS state live in it.
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        g_error = std::string("cannot load libcurl: ") + (why ? why : "unknown error");
        return;
    }
    CurlFunctions f;
#define KAVRO_CURL_SYMBOL(name)                                                                              \
    f.name = reinterpret_cast<decltype(f.name)>(dlsym(library, "curl_" #name));                              \
    if (!f.name && g_error.empty()) g_error = "libcurl has no curl_" #name;
    KAVRO_CURL_FUNCTIONS(KAVRO_CURL_SYMBOL)
#undef KAVRO_CURL_SYMBOL
    if (!g_error.empty()) return;
    if (CURLcode code = f.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        g_error = std::string("libcurl could not start: ") + f.easy_strerror(code);
        return;
    }
    g_functions = f;
}

} // namespace

const CurlFunctions* CurlLibrary::Load(std::string& error) {
    std::call_once(g_once, LoadOnce);
    if (!g_error.empty()) {
        error = g_error;
        return nullptr;
    }
    return &g_functions;
}

const CurlFunctions& Curl() {
    return g_functions;
}

} // namespace Kavro
