#include "platform/backend/sdl/ImageLibrary.h"

#include <future>
#include <mutex>
#include <stdexcept>

#include "platform/core/Log.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

namespace Kavro {
namespace {

struct Loaded {
    ImageFunctions functions;
    std::string error; // empty when every function was found
};

std::mutex g_mutex;
std::shared_future<Loaded> g_loading;

Loaded LoadLibrary() {
    Loaded r;
#ifdef __EMSCRIPTEN__
#define KAVRO_IMAGE_LINKED(name) r.functions.name = &::IMG_##name;
    KAVRO_IMAGE_FUNCTIONS(KAVRO_IMAGE_LINKED)
#undef KAVRO_IMAGE_LINKED
#else
    // Kept loaded for the rest of the process: decoded surfaces and its decoders live in it.
    void* library = dlopen("libSDL2_image-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        r.error = std::string("cannot load SDL_image: ") + (why ? why : "unknown error");
        Log::Error("ImageLibrary: " + r.error + "; no image can be decoded.");
        return r;
    }
#define KAVRO_IMAGE_SYMBOL(name)                                                                             \
    r.functions.name = reinterpret_cast<decltype(r.functions.name)>(dlsym(library, "IMG_" #name));           \
    if (!r.functions.name && r.error.empty()) r.error = "SDL_image has no IMG_" #name;
    KAVRO_IMAGE_FUNCTIONS(KAVRO_IMAGE_SYMBOL)
#undef KAVRO_IMAGE_SYMBOL
    if (!r.error.empty()) {
        Log::Error("ImageLibrary: " + r.error + "; no image can be decoded.");
        return r;
    }
#endif
    constexpr int wanted = IMG_INIT_PNG;
    if ((r.functions.Init(wanted) & wanted) != wanted)
        Log::Warning(std::string("ImageLibrary: SDL_image could not start its PNG support: ") +
                     IMG_GetError());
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

void ImageLibrary::Preload() {
    Start();
}

const ImageFunctions* ImageLibrary::Load(std::string& error) {
    const Loaded& loaded = Start().get();
    if (!loaded.error.empty()) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.functions;
}

const ImageFunctions& ImageLibrary::Require() {
    std::string error;
    const ImageFunctions* functions = Load(error);
    if (!functions) throw std::runtime_error(error);
    return *functions;
}

} // namespace Kavro
