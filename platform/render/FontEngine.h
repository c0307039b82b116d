// Font metrics for text layout: line height, ascent and the advance width of a UTF-8 string at
// a font (a resource path such as "Fonts/NanumSquareRoundB") and a pixel size. A backend
// installs the real engine once per process; until then an estimate keeps layout working
// (half the size for narrow characters, the full size for wide ones such as Hangul).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Kavro {

// The rounded, child-friendly face every text uses unless the scene names another.
inline constexpr const char* kDefaultFont = "Fonts/NanumSquareRoundR";
// Its bold cut, for buttons and titles.
inline constexpr const char* kDefaultBoldFont = "Fonts/NanumSquareRoundB";

class FontEngine {
public:
    virtual ~FontEngine() = default;

    // Distance from one line's top to the next line's top, in pixels.
    virtual float LineHeight(const std::string& font, int pixelSize) = 0;
    // Height of the tallest glyphs above the baseline, in pixels.
    virtual float Ascent(const std::string& font, int pixelSize) = 0;
    // Width of `text` drawn as one run (kerning included), in pixels.
    virtual float Advance(const std::string& font, int pixelSize, std::string_view text) = 0;

    // The installed engine, or the estimate when none is installed.
    static FontEngine& Current();
    // The installed engine, or null.
    static FontEngine* Installed();
    // Replaces the process's engine (null goes back to the estimate); returns the one before.
    static std::shared_ptr<FontEngine> Install(std::shared_ptr<FontEngine> engine);
    // The estimate's width of `text`, for engines that could not open a font.
    static float EstimatedAdvance(int pixelSize, std::string_view text);
    // Changes with every Install and FontsChanged, so cached layouts and rendered texts know
    // when to measure and draw again.
    static std::uint64_t Generation();
    // The installed engine calls this when its fonts changed under the same names (a whole
    // font took the place of a partial one).
    static void FontsChanged();
};

} // namespace Kavro
