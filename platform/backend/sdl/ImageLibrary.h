// SDL_image, opened on a worker while the window opens rather than when the program starts. It
// brings its decoders' libraries (PNG, JPEG, TIFF with its compressors, WebP) whose loading would
// otherwise sit on the path to the first frame, which a start with the sprite cache filled draws
// without decoding any image. Preload() starts the loading; Require() waits for it. In the
// browser SDL_image is linked in.
#pragma once

#include <SDL_image.h>

#include <string>

namespace Kavro {

// clang-format off
#define KAVRO_IMAGE_FUNCTIONS(F) \
    F(Init) \
    F(Load_RW) \
    F(LoadTyped_RW) \
    F(LoadSizedSVG_RW) \
    F(isSVG) \
    F(SavePNG)
// clang-format on

// The SDL_image functions this program calls, as the loaded library has them.
struct ImageFunctions {
#define KAVRO_IMAGE_FIELD(name) decltype(&::IMG_##name) name = nullptr;
    KAVRO_IMAGE_FUNCTIONS(KAVRO_IMAGE_FIELD)
#undef KAVRO_IMAGE_FIELD
};

namespace ImageLibrary {

// Starts loading the library on a worker (once; later calls do nothing).
void Preload();
// Waits for the library; null, with the reason in `error`, when it cannot be loaded.
const ImageFunctions* Load(std::string& error);
// Waits for the library; throws std::runtime_error with the reason when it cannot be loaded.
const ImageFunctions& Require();

} // namespace ImageLibrary

} // namespace Kavro
