/*
 * Sets up SDL_image's PNG support once per process, then registers the image loader and makes sure
 * an SDL_ttf font engine is installed.
 */
#include "platform/backend/sdl/SdlServices.h"

#include <SDL_image.h>

#include <memory>
#include <mutex>

#include "platform/backend/sdl/SdlImageLoader.h"
#include "platform/backend/sdl/SdlTtfFontEngine.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"

namespace Kavro {

void SdlServices::Install() {
    static std::once_flag imageInit;
    std::call_once(imageInit, [] {
        constexpr int wanted = IMG_INIT_PNG;
        if ((IMG_Init(wanted) & wanted) != wanted)
            Log::Warning(std::string("SdlServices: SDL_image could not start its PNG support: ") +
                         IMG_GetError());
    });
    SdlImageLoader::Install();

    // Fonts() is null both when no engine is installed and when one of another type is, so another
    // type gets replaced here. The first resource root, or "assets" without roots, goes to the new
    // engine.
    if (!Fonts()) {
        auto roots = Resources::Roots();
        FontEngine::Install(std::make_shared<SdlTtfFontEngine>(roots.empty() ? std::filesystem::path("assets")
                                                                             : roots.front()));
    }
}

SdlTtfFontEngine* SdlServices::Fonts() {
    return dynamic_cast<SdlTtfFontEngine*>(FontEngine::Installed());
}

} // namespace Kavro
