// Compares a rasterised picture with a committed PNG under tests/fixtures/golden/, pixel by
// pixel. With SORVANE_UPDATE_GOLDEN=1 in the environment the committed file is rewritten
// instead (then look at it before committing it). A mismatch leaves the picture that was made
// beside the build's tests as golden-actual/<name>.png.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/sdl/SdlImageLoader.h"

namespace Kavro::GoldenImage {

inline std::filesystem::path Folder() {
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fixtures" / "golden";
}

inline bool Updating() {
    const char* v = std::getenv("SORVANE_UPDATE_GOLDEN");
    return v && std::string(v) == "1";
}

inline bool WritePng(const std::filesystem::path& file, const std::vector<std::uint8_t>& rgba, int w, int h) {
    std::filesystem::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), w, h, 32,
                                                        w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, file.string().c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// Fails the current test when `rgba` (w x h) differs from the golden picture `name`.
inline void Expect(const std::string& name, const std::vector<std::uint8_t>& rgba, int w, int h) {
    ASSERT_EQ(rgba.size(), static_cast<std::size_t>(w) * h * 4) << name << ": nothing was rasterised";
    std::filesystem::path golden = Folder() / (name + ".png");
    if (Updating()) {
        ASSERT_TRUE(WritePng(golden, rgba, w, h)) << "cannot write " << golden;
        std::cout << "[golden] rewrote " << golden.lexically_normal() << "\n";
        return;
    }
    SDL_Surface* s = IMG_Load(golden.string().c_str());
    ASSERT_NE(s, nullptr) << "no golden picture " << golden.lexically_normal()
                          << " (make it with SORVANE_UPDATE_GOLDEN=1): " << IMG_GetError();
    auto expected = SdlImageLoader::FromSurface(s);
    SDL_FreeSurface(s);
    ASSERT_TRUE(expected);
    bool sameSize = expected->Width() == w && expected->Height() == h;
    int differing = 0;
    if (sameSize)
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            if (std::memcmp(&rgba[i], &expected->Pixels()[i], 4) != 0) ++differing;
    if (sameSize && differing == 0) return;
    std::filesystem::path actual = std::filesystem::current_path() / "golden-actual" / (name + ".png");
    WritePng(actual, rgba, w, h);
    ADD_FAILURE() << name << ": "
                  << (sameSize ? std::to_string(differing) + " pixels differ" : "the size differs")
                  << " from " << golden.lexically_normal() << "; this run drew " << actual;
}

} // namespace Kavro::GoldenImage
