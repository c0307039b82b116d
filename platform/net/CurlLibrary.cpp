#include "platform/net/CurlLibrary.h"

#include "platform/core/LibraryLoader.h"
#include "platform/core/LoadedOnce.h"

namespace Kavro {
namespace {

// libcurl's ABI has kept this name since 2006.
constexpr const char* kLibraryName = "libcurl.so.4";

void LoadLibrary(CurlFunctions& f, std::string& error) {
    // Kept loaded for the rest of the process: transfers, their threads and TLS state live in it.
    void* library = LibraryLoader::Open({kLibraryName}, "libcurl", error);
    if (!library) return;
#define KAVRO_CURL_SYMBOL(name) LibraryLoader::Resolve(library, "curl_" #name, "libcurl", f.name, error);
    KAVRO_CURL_FUNCTIONS(KAVRO_CURL_SYMBOL)
#undef KAVRO_CURL_SYMBOL
    if (!error.empty()) return;
    if (CURLcode code = f.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        error = std::string("libcurl could not start: ") + f.easy_strerror(code);
}

LoadedOnce<CurlFunctions> g_library(LoadLibrary);

} // namespace

const CurlFunctions* CurlLibrary::Load(std::string& error) {
    return g_library.Load(error);
}

const CurlFunctions& Curl() {
    return g_library.Loaded();
}

} // namespace Kavro
