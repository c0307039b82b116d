/*
 * Loads the mixer's functions in the background and copies them into one global table. Preload()
 * starts the work, Load() waits and fills the table, and Mixer() then hands it out without waiting
 * or reporting errors.
 */
#include "platform/backend/sdl/MixerLibrary.h"

#include <mutex>

#include "platform/backend/sdl/LoadedInBackground.h"

#ifndef __EMSCRIPTEN__
#include "platform/core/LibraryLoader.h"
#endif

namespace Kavro {
namespace {

using Loaded = LoadedLibrary<MixerFunctions>;

// Every pointer in here is null until a Load() succeeds, so a call through Mixer() before that
// would crash.
MixerFunctions g_functions;
std::mutex g_mutex;

Loaded LoadLibrary() {
    Loaded r;
#ifdef __EMSCRIPTEN__
#define KAVRO_MIXER_LINKED(name) r.functions.name = &::Mix_##name;
    KAVRO_MIXER_FUNCTIONS(KAVRO_MIXER_LINKED)
#undef KAVRO_MIXER_LINKED
#else
    // Kept loaded for the rest of the process: the mixer's threads and callbacks live in it.
    void* library = LibraryLoader::Open({"libSDL2_mixer-2.0.so.0"}, "SDL_mixer", r.error);
    // The error text is already in r, and it is what makes Load() return null.
    if (!library) return r;
#define KAVRO_MIXER_SYMBOL(name)                                                                             \
    LibraryLoader::Resolve(library, "Mix_" #name, "SDL_mixer", r.functions.name, r.error);
    KAVRO_MIXER_FUNCTIONS(KAVRO_MIXER_SYMBOL)
#undef KAVRO_MIXER_SYMBOL
#endif
    return r;
}

LoadedInBackground<MixerFunctions> g_library(LoadLibrary);

} // namespace

void MixerLibrary::Preload() {
    g_library.Start();
}

const MixerFunctions* MixerLibrary::Load(std::string& error) {
    const MixerFunctions* loaded = g_library.Load(error);
    if (!loaded) return nullptr;
    // Keeps two threads in Load() from writing the table at the same time.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_functions = *loaded;
    return &g_functions;
}

const MixerFunctions& Mixer() {
    return g_functions;
}

} // namespace Kavro
