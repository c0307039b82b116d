/*
 * Answers font questions through a chain of caches: a name resolves to a file, a file and size to
 * an opened TTF_Font, and that font and a text to a width. LineHeight, Ascent and Advance all go
 * through Open, which calls Resolve, and they fall back to estimates when Open gives null.
 * Failures are remembered as well, so a missing or broken font is not retried and logged on every
 * call. Refresh is what later revises a resolved name, and it must drop whatever the other caches
 * hold for the old file.
 */
#include "platform/backend/sdl/SdlTtfFontEngine.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"

namespace Kavro {

namespace {

constexpr int kMaxPixelSize = 1024;
// Applies to each opened font separately, not to the engine as a whole.
constexpr std::size_t kMaxCachedWidths = 4096;
// The file ending of a font's partial cut, packed beside where its whole file goes.
constexpr const char* kPartialEnding = ".partial.ttf";

int ClampSize(int size) {
    return std::clamp(size, 1, kMaxPixelSize);
}

bool IsFile(const std::filesystem::path& p) {
    // The error_code overload makes a path that cannot be examined count as no file instead of
    // throwing.
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

} // namespace

SdlTtfFontEngine::SdlTtfFontEngine(std::filesystem::path assetRoot, std::filesystem::path systemFontDir)
    : assetRoot_(std::move(assetRoot)), systemFontDir_(std::move(systemFontDir)) {
    ready_ = TTF_Init() == 0;
    if (!ready_) Log::Error(std::string("SdlTtfFontEngine: TTF_Init failed: ") + TTF_GetError());
}

SdlTtfFontEngine::~SdlTtfFontEngine() {
    // Fonts have to be closed while SDL_ttf is still running, so this comes before TTF_Quit.
    for (auto& [key, font] : fonts_)
        TTF_CloseFont(font);
    fonts_.clear();
    if (ready_) TTF_Quit();
}

SdlTtfFontEngine::Found SdlTtfFontEngine::FindFile(std::string_view font) const {
    std::filesystem::path name{std::string(font)};
    // Only a font ending is removed, as the endings are appended below: "Fonts/A.ttf" becomes
    // "Fonts/A", while "Fonts/A.v2" keeps its dot and is looked for as "Fonts/A.v2.ttf".
    if (name.has_extension() && (name.extension() == ".ttf" || name.extension() == ".otf"))
        name.replace_extension();
    for (const char* ext : {".ttf", ".otf", ".ttc"}) {
        std::filesystem::path packed = assetRoot_ / name;
        packed += ext;
        if (IsFile(packed)) return {packed, false};
    }
    // Tried after the packed whole files, so a whole font wins once it is there, but before the
    // system fonts, so a packed cut wins over those.
    std::filesystem::path partial = assetRoot_ / name;
    partial += kPartialEnding;
    if (IsFile(partial)) return {partial, true};
    for (const char* ext : {".ttf", ".otf", ".ttc"}) {
        // Only the last part of the name is used here: "Fonts/NanumGothic" is looked up directly
        // in the system folder as "NanumGothic.ttf".
        std::filesystem::path system = systemFontDir_ / name.filename();
        system += ext;
        if (IsFile(system)) return {system, false};
    }
    return {};
}

std::filesystem::path SdlTtfFontEngine::Resolve(const std::string& fontName) {
    const std::string& font = fontName.empty() ? std::string(kDefaultFont) : fontName;
    if (auto it = resolved_.find(font); it != resolved_.end()) return it->second.file;
    Found found = FindFile(font);
    if (found.file.empty()) {
        found = FindFile(std::string("Fonts/") + kFallbackStem);
        if (found.file.empty())
            Log::Error("SdlTtfFontEngine: font \"" + font + "\" not found, nor the fallback " +
                       kFallbackStem + "; text is measured by estimate.");
        else
            Log::Warning("SdlTtfFontEngine: font \"" + font + "\" not found; using " + kFallbackStem + ".");
    }
    // Stored even when the file is empty, which keeps the search and its log line to one per name.
    resolved_.emplace(font, found);
    return found.file;
}

bool SdlTtfFontEngine::Covers(const std::string& fontName, int pixelSize, std::string_view text) {
    const std::string& font = fontName.empty() ? std::string(kDefaultFont) : fontName;
    // Called for its effect on resolved_, where the partial flag is read next.
    Resolve(font);
    auto it = resolved_.find(font);
    if (it == resolved_.end() || !it->second.partial) return true;
    TTF_Font* f = Open(font, pixelSize);
    if (!f) return true; // not drawn at all
    // Control characters such as line breaks are skipped, as they need no glyph.
    for (char32_t c : Utf8::Decode(text))
        if (c >= 0x20 && !TTF_GlyphIsProvided32(f, static_cast<Uint32>(c))) return false;
    return true;
}

void SdlTtfFontEngine::Close(const std::filesystem::path& file) {
    for (auto it = fonts_.begin(); it != fonts_.end();) {
        if (it->first.first != file.string()) {
            ++it;
            continue;
        }
        // Widths are keyed by the font's address, and a font opened later may get the same one;
        // stale entries would then be served as its widths.
        widths_.erase(it->second);
        TTF_CloseFont(it->second);
        it = fonts_.erase(it);
    }
    // Sizes that failed to open are forgotten too, so they can be tried again.
    std::erase_if(failed_, [&](const auto& key) { return key.first == file.string(); });
}

bool SdlTtfFontEngine::Refresh() {
    bool replaced = false;
    for (auto& [font, found] : resolved_) {
        if (!found.partial) continue;
        Found now = FindFile(font);
        if (now.partial || now.file.empty()) continue;
        Log::Info("SdlTtfFontEngine: the whole font " + now.file.string() + " replaces its partial cut.");
        // Must run before found is overwritten, as it needs the old path. Pointers that Open
        // returned for that file are invalid from here on.
        Close(found.file);
        found = now;
        replaced = true;
    }
    if (replaced) FontEngine::FontsChanged();
    return replaced;
}

TTF_Font* SdlTtfFontEngine::Open(const std::string& font, int pixelSize) {
    if (!ready_) return nullptr;
    std::filesystem::path file = Resolve(font);
    if (file.empty()) return nullptr;
    // Keyed by file rather than name, so names that share the fallback also share its opened
    // fonts. Sizes are clamped first: 1024 and 2000 are one entry.
    auto key = std::pair{file.string(), ClampSize(pixelSize)};
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    if (failed_.contains(key)) return nullptr;
    TTF_Font* f = TTF_OpenFont(key.first.c_str(), key.second);
    if (!f) {
        Log::Error("SdlTtfFontEngine: cannot open " + key.first + ": " + TTF_GetError());
        failed_.insert(key);
        return nullptr;
    }
    fonts_.emplace(key, f);
    return f;
}

float SdlTtfFontEngine::LineHeight(const std::string& font, int pixelSize) {
    if (TTF_Font* f = Open(font, pixelSize)) return static_cast<float>(TTF_FontLineSkip(f));
    // The estimate for size 20 is a line of 24 pixels, with an ascent of 18 in the method below.
    return 1.2f * static_cast<float>(ClampSize(pixelSize));
}

float SdlTtfFontEngine::Ascent(const std::string& font, int pixelSize) {
    if (TTF_Font* f = Open(font, pixelSize)) return static_cast<float>(TTF_FontAscent(f));
    return 0.9f * static_cast<float>(ClampSize(pixelSize));
}

float SdlTtfFontEngine::Advance(const std::string& font, int pixelSize, std::string_view text) {
    if (text.empty()) return 0;
    TTF_Font* f = Open(font, pixelSize);
    if (!f) return EstimatedAdvance(ClampSize(pixelSize), text);
    auto& cache = widths_[f];
    std::string key(text);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    int w = 0, h = 0;
    // A text that cannot be measured counts as width 0, and that result is cached like the others.
    if (TTF_SizeUTF8(f, key.c_str(), &w, &h) != 0) w = 0;
    // A full cache is emptied rather than trimmed: the 4097th distinct text clears it and starts
    // it again.
    if (cache.size() >= kMaxCachedWidths) cache.clear();
    cache.emplace(std::move(key), static_cast<float>(w));
    return static_cast<float>(w);
}

} // namespace Kavro
