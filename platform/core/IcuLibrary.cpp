#include "platform/core/IcuLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace Kavro {
namespace {

#define KAVRO_ICU_TEXT2(x) #x
#define KAVRO_ICU_TEXT(x) KAVRO_ICU_TEXT2(x)

// The libraries of the ICU these headers belong to (ICU's ABI changes with its major version).
const std::string kCommon = "libicuuc.so." KAVRO_ICU_TEXT(U_ICU_VERSION_MAJOR_NUM);
const std::string kI18n = "libicui18n.so." KAVRO_ICU_TEXT(U_ICU_VERSION_MAJOR_NUM);

IcuFunctions g_functions;
std::string g_error;
std::once_flag g_once;

void* Open(const std::string& name) {
    // Kept loaded for the rest of the process: ICU's caches and the opened collator live in it.
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library && g_error.empty()) {
        const char* why = dlerror();
        g_error = "cannot load " + name + ": " + (why ? why : "unknown error");
    }
    return library;
}

void LoadOnce() {
    void* Common = Open(kCommon);
    void* I18n = Open(kI18n);
    if (!Common || !I18n) return;
    IcuFunctions f;
    // The function's name as a macro expands it: with ICU's version suffix.
#define KAVRO_ICU_SYMBOL(field, function, library)                                                           \
    f.field = reinterpret_cast<decltype(f.field)>(dlsym(library, KAVRO_ICU_TEXT(function)));                 \
    if (!f.field && g_error.empty()) g_error = "ICU has no " KAVRO_ICU_TEXT(function);
    KAVRO_ICU_FUNCTIONS(KAVRO_ICU_SYMBOL)
#undef KAVRO_ICU_SYMBOL
    if (g_error.empty()) g_functions = f;
}

} // namespace

const IcuFunctions* IcuLibrary::Load(std::string& error) {
    std::call_once(g_once, LoadOnce);
    if (!g_error.empty()) {
        error = g_error;
        return nullptr;
    }
    return &g_functions;
}

} // namespace Kavro
