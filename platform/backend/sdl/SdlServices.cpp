#include "platform/backend/sdl/SdlServices.h"

#include <memory>
#include <mutex>

#include "platform/backend/sdl/ImageLibrary.h"
#include "platform/backend/sdl/SdlImageLoader.h"
#include "platform/backend/sdl/SdlTtfFontEngine.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"

namespace Kavro {

void SdlServices::Install() {
    // The image decoders load while the window opens; the first image decoded waits for them.
    ImageLibrary::Preload();
    SdlImageLoader::Install();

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
