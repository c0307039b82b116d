/*
 * Gives text layout its measurements, either from an installed engine or from a fixed-ratio
 * estimate, so callers of Current() need not know which one answers. The installed engine and the
 * generation counter are shared by the whole process. Install and FontsChanged both advance the
 * counter, which makes a measurement cached under an older generation recognisably out of date.
 */
#include "platform/render/FontEngine.h"

#include <algorithm>

#include "platform/core/Utf8.h"

namespace Kavro {

namespace {

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x25A0 && c <= 0x25FF);
}

class EstimatedFontEngine final : public FontEngine {
public:
    float LineHeight(const std::string&, int size) override {
        return 1.2f * static_cast<float>(std::max(size, 1));
    }
    float Ascent(const std::string&, int size) override {
        return 0.9f * static_cast<float>(std::max(size, 1));
    }
    float Advance(const std::string&, int size, std::string_view text) override {
        return EstimatedAdvance(size, text);
    }
};

std::shared_ptr<FontEngine> g_installed;
std::uint64_t g_generation = 1;

} // namespace

FontEngine& FontEngine::Current() {
    static EstimatedFontEngine estimate;
    return g_installed ? *g_installed : static_cast<FontEngine&>(estimate);
}

float FontEngine::EstimatedAdvance(int pixelSize, std::string_view text) {
    // A size below 1 counts as 1. At size 20 a space adds 6, a wide character 20 and any other
    // character 10, so "a b" measures 26.
    float em = static_cast<float>(std::max(pixelSize, 1)), w = 0;
    for (char32_t c : Utf8::Decode(text))
        w += c == U' ' ? 0.3f * em : IsWide(c) ? em : 0.5f * em;
    return w;
}

FontEngine* FontEngine::Installed() {
    return g_installed.get();
}

std::shared_ptr<FontEngine> FontEngine::Install(std::shared_ptr<FontEngine> engine) {
    // After the swap `engine` holds the former engine, so the caller decides how long that one
    // lives.
    std::swap(g_installed, engine);
    ++g_generation;
    return engine;
}

std::uint64_t FontEngine::Generation() {
    return g_generation;
}

void FontEngine::FontsChanged() {
    ++g_generation;
}

} // namespace Kavro
