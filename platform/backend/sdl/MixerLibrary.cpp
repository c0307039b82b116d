#include "platform/backend/sdl/MixerLibrary.h"

#include <future>
#include <mutex>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

namespace Kavro {
namespace {

struct Loaded {
    MixerFunctions functions;
    std::string error; // empty when every function was found
};

MixerFunctions g_functions;
std::mutex g_mutex;
std::shared_future<Loaded> g_loading;

Loaded LoadLibrary() {
    Loaded r;
#ifdef __EMSCRIPTEN__
#define KAVRO_MIXER_LINKED(name) r.functions.name = &::Mix_##name;
    KAVRO_MIXER_FUNCTIONS(KAVRO_MIXER_LINKED)
#undef KAVRO_MIXER_LINKED
#else
    // Kept loaded for the rest of the process: the mixer's threads and callbacks live in it.
    void* library = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        r.error = std::string("cannot load SDL_mixer: ") + (why ? why : "unknown error");
        return r;
    }
#define KAVRO_MIXER_SYMBOL(name)                                                                             \
    r.functions.name = reinterpret_cast<decltype(r.functions.name)>(dlsym(library, "Mix_" #name));           \
    if (!r.functions.name && r.error.empty()) r.error = "SDL_mixer has no Mix_" #name;
    KAVRO_MIXER_FUNCTIONS(KAVRO_MIXER_SYMBOL)
#undef KAVRO_MIXER_SYMBOL
#endif
    return r;
}

std::shared_future<Loaded> Start() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_loading.valid()) {
#ifdef __EMSCRIPTEN__
        std::promise<Loaded> done;
        done.set_value(LoadLibrary());
        g_loading = done.get_future().share();
#else
        g_loading = std::async(std::launch::async, LoadLibrary).share();
#endif
    }
    return g_loading;
}

} // namespace

void MixerLibrary::Preload() {
    Start();
}

const MixerFunctions* MixerLibrary::Load(std::string& error) {
    const Loaded& loaded = Start().get();
    if (!loaded.error.empty()) {
        error = loaded.error;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_functions = loaded.functions;
    return &g_functions;
}

const MixerFunctions& Mixer() {
    return g_functions;
}

} // namespace Kavro
