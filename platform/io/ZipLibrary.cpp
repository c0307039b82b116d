#include "platform/io/ZipLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace Kavro {
namespace {

ZipFunctions g_functions;
std::string g_error;
std::once_flag g_once;

void LoadOnce() {
    // Kept loaded for the rest of the process, like any library linked in.
    void* library = dlopen("libzip.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        g_error = std::string("cannot load libzip: ") + (why ? why : "unknown error");
        return;
    }
    ZipFunctions f;
#define KAVRO_ZIP_SYMBOL(name)                                                                               \
    f.name = reinterpret_cast<decltype(f.name)>(dlsym(library, "zip_" #name));                               \
    if (!f.name && g_error.empty()) g_error = "libzip has no zip_" #name;
    KAVRO_ZIP_FUNCTIONS(KAVRO_ZIP_SYMBOL)
#undef KAVRO_ZIP_SYMBOL
    if (g_error.empty()) g_functions = f;
}

} // namespace

const ZipFunctions* ZipLibrary::Load(std::string& error) {
    std::call_once(g_once, LoadOnce);
    if (!g_error.empty()) {
        error = g_error;
        return nullptr;
    }
    return &g_functions;
}

} // namespace Kavro
