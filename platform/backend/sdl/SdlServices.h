// The SDL-backed services the window backend and the headless backend share, installed once per
// process: the PNG and SVG loaders of textures and sprites, and the SDL_ttf font engine that
// text layout measures with and the draw-list renderer draws with. None of it needs a display.
#pragma once

namespace Kavro {

class SdlTtfFontEngine;

class SdlServices {
public:
    SdlServices() = delete;

    // Registers the loaders and installs the font engine (unless an SDL_ttf one is installed
    // already). Safe to call again.
    static void Install();
    // The installed SDL_ttf font engine, or null (then texts are not drawn).
    static SdlTtfFontEngine* Fonts();
};

} // namespace Kavro
