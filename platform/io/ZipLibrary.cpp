#include "platform/io/ZipLibrary.h"

#include "platform/core/LibraryLoader.h"
#include "platform/core/LoadedOnce.h"

namespace Kavro {
namespace {

void LoadLibrary(ZipFunctions& f, std::string& error) {
    // Kept loaded for the rest of the process, like any library linked in.
    void* library = LibraryLoader::Open({"libzip.so.4"}, "libzip", error);
    if (!library) return;
#define KAVRO_ZIP_SYMBOL(name) LibraryLoader::Resolve(library, "zip_" #name, "libzip", f.name, error);
    KAVRO_ZIP_FUNCTIONS(KAVRO_ZIP_SYMBOL)
#undef KAVRO_ZIP_SYMBOL
}

LoadedOnce<ZipFunctions> g_library(LoadLibrary);

} // namespace

const ZipFunctions* ZipLibrary::Load(std::string& error) {
    return g_library.Load(error);
}

} // namespace Kavro
