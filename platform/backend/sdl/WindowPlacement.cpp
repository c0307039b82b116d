/*
 * Turns a saved window record and the current screen layout into the rectangle a window opens
 * with, and reads and writes that record as JSON. Choose takes what Read returned, empty included,
 * and falls back on Fit whenever the old rectangle cannot be kept. Nothing is shared between
 * calls. Read and Write report trouble through the log and their return value, so the caller can
 * carry on without a record.
 */
#include "platform/backend/sdl/WindowPlacement.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace Kavro {

namespace {

// Areas that are apart or only touch give 0. The product is widened before multiplying, so it
// cannot overflow int.
long long Overlap(const ScreenRect& a, const ScreenRect& b) {
    int w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    int h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? static_cast<long long>(w) * h : 0;
}

} // namespace

// `frame` is no rectangle here: its four fields are the left, top, right and bottom thicknesses.
// With a 1920 x 1080 area and a top of 30, h is 1050, so the 1080 height is cut to 1050, the width
// becomes 1866 and the window lands at (27, 30).
WindowPlacement WindowPlacement::Fit(const ScreenRect& usable, const ScreenRect& frame) {
    WindowPlacement p;
    // What the decorations take is not the game's to draw in.
    int w = std::max(usable.width - frame.x - frame.width, kMinimumWidth);
    int h = std::max(usable.height - frame.y - frame.height, kMinimumHeight);
    // The largest 16:9 inside: the full width where the area is taller than 16:9, else the height.
    // On a small screen that is the window to go back to from full screen.
    int fitW = w, fitH = w * 9 / 16;
    if (fitH > h) {
        fitH = h;
        fitW = h * 16 / 9;
    }
    p.rect = {usable.x + frame.x + (w - fitW) / 2, usable.y + frame.y + (h - fitH) / 2, fitW, fitH};
    // Tested on the area before decorations are taken off, so exactly 1280 x 720 still opens as a
    // window.
    p.fullscreen = usable.width < kSmallestWindowWidth || usable.height < kSmallestWindowHeight;
    return p;
}

WindowPlacement WindowPlacement::Choose(const std::optional<WindowPlacement>& remembered,
                                        const std::vector<ScreenRect>& screens,
                                        const std::vector<ScreenRect>& usableAreas, const ScreenRect& frame) {
    ScreenRect primary = usableAreas.empty() ? ScreenRect{0, 0, 1280, 720} : usableAreas.front();
    // A record this small counts as none, and its full screen flag is dropped with it.
    if (!remembered || remembered->rect.width < kMinimumWidth || remembered->rect.height < kMinimumHeight)
        return Fit(primary, frame);
    const ScreenRect& r = remembered->rect;
    for (const ScreenRect& s : screens)
        if (s.Contains(r)) return *remembered;
    // The screens changed since: keep the size where it still fits the screen it overlaps most.
    std::size_t best = 0;
    // Ties go to the earlier area, and an overlap of 0 everywhere ends in the primary fit below.
    long long most = -1;
    for (std::size_t i = 0; i < usableAreas.size(); ++i)
        if (long long o = Overlap(usableAreas[i], r); o > most) {
            most = o;
            best = i;
        }
    if (most > 0 && best < usableAreas.size()) {
        const ScreenRect& u = usableAreas[best];
        // This test also keeps the upper bounds below from falling under the lower ones, which
        // std::clamp requires. A window 800 wide at x 1500 on a 1920 wide area at 0 moves to 1120.
        if (r.width <= u.width && r.height <= u.height) {
            WindowPlacement p = *remembered;
            p.rect.x = std::clamp(r.x, u.x, u.x + u.width - r.width);
            p.rect.y = std::clamp(r.y, u.y, u.y + u.height - r.height);
            return p;
        }
        WindowPlacement p = Fit(u, frame);
        p.fullscreen = p.fullscreen || remembered->fullscreen;
        return p;
    }
    WindowPlacement p = Fit(primary, frame);
    p.fullscreen = p.fullscreen || remembered->fullscreen;
    return p;
}

std::optional<WindowPlacement> WindowPlacement::Read(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad text gives a discarded value, which is no object, so every number()
    // comes back empty.
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    auto number = [&](const char* key) -> std::optional<int> {
        if (!j.is_object() || !j.contains(key) || !j[key].is_number_integer()) return std::nullopt;
        auto v = j[key].get<long long>();
        // The limit keeps later sums such as x + width within int. Negative positions are valid
        // left of or above the primary screen; negative sizes pass here and are turned down by
        // Choose.
        if (v < -100000 || v > 100000) return std::nullopt;
        return static_cast<int>(v);
    };
    auto x = number("x"), y = number("y"), w = number("width"), h = number("height");
    if (!x || !y || !w || !h || !j.contains("fullscreen") || !j["fullscreen"].is_boolean()) {
        Log::Warning("WindowPlacement: " + path +
                     " is not a window placement; the window opens fitted to the screen.");
        return std::nullopt;
    }
    WindowPlacement p;
    p.rect = {*x, *y, *w, *h};
    p.fullscreen = j["fullscreen"].get<bool>();
    return p;
}

bool WindowPlacement::Write(const std::string& path) const {
    std::error_code ec;
    std::filesystem::path file(path);
    // A failure here is not reported at once: opening the temporary file then fails and logs it.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    nlohmann::json j = {{"x", rect.x},
                        {"y", rect.y},
                        {"width", rect.width},
                        {"height", rect.height},
                        {"fullscreen", fullscreen}};
    // Written beside and renamed over, so a crash mid-write leaves the last good file.
    std::filesystem::path temporary = file;
    temporary += ".new";
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << j.dump(2) << "\n";
        if (!out) {
            Log::Warning("WindowPlacement: cannot write " + temporary.string() +
                         "; the window's place is not kept.");
            return false;
        }
    }
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        Log::Warning("WindowPlacement: cannot write " + path + ": " + ec.message() +
                     "; the window's place is not kept.");
        return false;
    }
    return true;
}

} // namespace Kavro
