/*
 * Fills a table of SDL_image functions, by linking in the browser and by symbol lookup elsewhere,
 * and hands it out once complete. The table is loaded in the background by g_library; Preload()
 * starts that, while Load() and Require() start it if need be and wait.
 */
#include "platform/backend/sdl/ImageLibrary.h"

#include <stdexcept>

#include "platform/backend/sdl/LoadedInBackground.h"
#include "platform/core/Log.h"

#ifndef __EMSCRIPTEN__
#include "platform/core/LibraryLoader.h"
#endif

namespace Kavro {
namespace {

using Loaded = LoadedLibrary<ImageFunctions>;

Loaded LoadLibrary() {
    Loaded r;
#ifdef __EMSCRIPTEN__
#define KAVRO_IMAGE_LINKED(name) r.functions.name = &::IMG_##name;
    KAVRO_IMAGE_FUNCTIONS(KAVRO_IMAGE_LINKED)
#undef KAVRO_IMAGE_LINKED
#else
    // Kept loaded for the rest of the process: decoded surfaces and its decoders live in it.
    void* library = LibraryLoader::Open({"libSDL2_image-2.0.so.0"}, "SDL_image", r.error);
    if (!library) {
        Log::Error("ImageLibrary: " + r.error + "; no image can be decoded.");
        return r;
    }
#define KAVRO_IMAGE_SYMBOL(name)                                                                             \
    LibraryLoader::Resolve(library, "IMG_" #name, "SDL_image", r.functions.name, r.error);
    KAVRO_IMAGE_FUNCTIONS(KAVRO_IMAGE_SYMBOL)
#undef KAVRO_IMAGE_SYMBOL
    if (!r.error.empty()) {
        Log::Error("ImageLibrary: " + r.error + "; no image can be decoded.");
        return r;
    }
#endif
    constexpr int wanted = IMG_INIT_PNG;
    // A missing PNG decoder is just a warning: r.error stays empty, so callers still get the
    // functions.
    if ((r.functions.Init(wanted) & wanted) != wanted)
        Log::Warning(std::string("ImageLibrary: SDL_image could not start its PNG support: ") +
                     IMG_GetError());
    return r;
}

// Constructing this stores the loader's address and loads nothing yet, so it costs no time at
// program start.
LoadedInBackground<ImageFunctions> g_library(LoadLibrary);

} // namespace

void ImageLibrary::Preload() {
    g_library.Start();
}

const ImageFunctions* ImageLibrary::Load(std::string& error) {
    return g_library.Load(error);
}

// For callers that cannot go on without the library; the others test Load() for null.
const ImageFunctions& ImageLibrary::Require() {
    std::string error;
    const ImageFunctions* functions = Load(error);
    if (!functions) throw std::runtime_error(error);
    return *functions;
}

} // namespace Kavro
