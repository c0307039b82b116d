// Where the desktop window opens: where it was last (size, position, full screen), as long as
// that still lies on one of the screens, else the largest 16:9 window inside the screen's usable
// area, centred, or full screen where that area is smaller than 1280 x 720. The last placement
// is kept in a small JSON file of the backend's among the user's data; a missing or broken file
// is a first start.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Kavro {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Contains(const ScreenRect& o) const {
        return o.x >= x && o.y >= y && o.x + o.width <= x + width && o.y + o.height <= y + height;
    }
};

struct WindowPlacement {
    // The window's client area in screen points while it is not full screen.
    ScreenRect rect;
    bool fullscreen = false;
    bool operator==(const WindowPlacement&) const = default;

    // Below this usable area the game opens full screen.
    static constexpr int kSmallestWindowWidth = 1280, kSmallestWindowHeight = 720;
    // Smaller remembered windows are not restored (a window dragged down to nothing).
    static constexpr int kMinimumWidth = 320, kMinimumHeight = 180;

    // The first placement on a screen whose usable area (without panels and docks) is `usable`;
    // `frame` is what the window's decorations add on each side (left, top, right, bottom).
    static WindowPlacement Fit(const ScreenRect& usable, const ScreenRect& frame = {});
    // The placement to open with: `remembered` where its window still lies inside one of
    // `screens` (their whole bounds; a window of the size it had moves into the usable area of
    // the screen it overlaps most, once it does not fit there), else the fit to the first usable
    // area. `screens` and `usableAreas` come in pairs, the primary screen first.
    static WindowPlacement Choose(const std::optional<WindowPlacement>& remembered,
                                  const std::vector<ScreenRect>& screens,
                                  const std::vector<ScreenRect>& usableAreas, const ScreenRect& frame = {});

    // The file's placement; none (with a log line when it exists but cannot be read) otherwise.
    static std::optional<WindowPlacement> Read(const std::string& path);
    // Writes it (making the folder); false, with a log line, when it cannot.
    bool Write(const std::string& path) const;
};

} // namespace Kavro
