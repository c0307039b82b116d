// Font metrics (and, for the window backend, the opened fonts) through SDL_ttf. A font is named
// by resource path ("Fonts/NanumSquareRoundB"): the packed file under the asset root
// ("assets/Fonts/NanumSquareRoundB.ttf") when there is one, else the system font of the same
// file stem from fonts-nanum. A font found nowhere falls back to NanumGothic, with one log line.
// Opened fonts are cached per (file, pixel size). TTF_Init needs no display.
//
// A font may also be packed as a partial cut ("assets/Fonts/NanumSquareRoundB.partial.ttf", the
// glyphs of the game's own texts) that stands in until the whole font is added beside it (the
// browser fetches it after the first frame): Refresh then takes the whole font, and until then
// Covers says which texts the cut cannot draw, so they wait rather than show missing glyphs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/render/FontEngine.h"

struct _TTF_Font;

namespace Kavro {

class SdlTtfFontEngine : public FontEngine {
public:
    static constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/nanum";
    static constexpr const char* kFallbackStem = "NanumGothic";

    explicit SdlTtfFontEngine(std::filesystem::path assetRoot = "assets",
                              std::filesystem::path systemFontDir = kSystemFontDir);
    ~SdlTtfFontEngine() override;
    SdlTtfFontEngine(const SdlTtfFontEngine&) = delete;
    SdlTtfFontEngine& operator=(const SdlTtfFontEngine&) = delete;

    // Whether SDL_ttf started; without it every answer is the estimate.
    bool IsReady() const { return ready_; }

    float LineHeight(const std::string& font, int pixelSize) override;
    float Ascent(const std::string& font, int pixelSize) override;
    float Advance(const std::string& font, int pixelSize, std::string_view text) override;

    // The opened font for drawing; null when neither it nor the fallback could be opened.
    _TTF_Font* Open(const std::string& font, int pixelSize);
    // The file a font name stands for (the fallback's file when it is found nowhere; empty
    // when not even the fallback exists).
    std::filesystem::path Resolve(const std::string& font);
    // Whether `font` at `pixelSize` has a glyph for every character of `text`. Always true but
    // for a partial cut.
    bool Covers(const std::string& font, int pixelSize, std::string_view text);
    // Looks again for the whole files of fonts that were resolved to a partial cut; when one is
    // found, it replaces the cut (its opened sizes are closed) and text layouts measure again
    // (FontEngine::FontsChanged). Returns whether a font was replaced.
    bool Refresh();

private:
    struct Found {
        std::filesystem::path file;
        bool partial = false;
    };
    Found FindFile(std::string_view font) const;
    void Close(const std::filesystem::path& file);

    std::filesystem::path assetRoot_, systemFontDir_;
    bool ready_ = false;
    std::unordered_map<std::string, Found> resolved_;
    std::map<std::pair<std::string, int>, _TTF_Font*> fonts_;
    std::set<std::pair<std::string, int>> failed_;
    // Measured widths per opened font, so re-laying out an unchanged text costs little.
    std::unordered_map<_TTF_Font*, std::unordered_map<std::string, float>> widths_;
};

} // namespace Kavro
