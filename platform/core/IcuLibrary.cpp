#include "platform/core/IcuLibrary.h"

#include "platform/core/LibraryLoader.h"
#include "platform/core/LoadedOnce.h"

namespace Kavro {
namespace {

#define KAVRO_ICU_TEXT2(x) #x
#define KAVRO_ICU_TEXT(x) KAVRO_ICU_TEXT2(x)

// The libraries of the ICU these headers belong to (ICU's ABI changes with its major version).
const std::string kCommon = "libicuuc.so." KAVRO_ICU_TEXT(U_ICU_VERSION_MAJOR_NUM);
const std::string kI18n = "libicui18n.so." KAVRO_ICU_TEXT(U_ICU_VERSION_MAJOR_NUM);

void LoadLibrary(IcuFunctions& f, std::string& error) {
    // Kept loaded for the rest of the process: ICU's caches and the opened collator live in it.
    void* Common = LibraryLoader::Open({kCommon.c_str()}, kCommon, error);
    void* I18n = LibraryLoader::Open({kI18n.c_str()}, kI18n, error);
    if (!Common || !I18n) return;
        // The function's name as a macro expands it: with ICU's version suffix.
#define KAVRO_ICU_SYMBOL(field, function, library)                                                           \
    LibraryLoader::Resolve(library, KAVRO_ICU_TEXT(function), "ICU", f.field, error);
    KAVRO_ICU_FUNCTIONS(KAVRO_ICU_SYMBOL)
#undef KAVRO_ICU_SYMBOL
}

LoadedOnce<IcuFunctions> g_library(LoadLibrary);

} // namespace

const IcuFunctions* IcuLibrary::Load(std::string& error) {
    return g_library.Load(error);
}

} // namespace Kavro
