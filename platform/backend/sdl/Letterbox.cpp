/*
 * Fits the reference screen into an output of another size and converts points between the two.
 * For() works out one scale and the offset of the drawn area, and the other conversions apply or
 * undo them.
 */
#include "platform/backend/sdl/Letterbox.h"

#include <cmath>

#include "platform/render/DrawList.h"

namespace Kavro {

Letterbox Letterbox::For(int w, int h) {
    Letterbox box;
    if (w <= 0 || h <= 0) {
        // Scale 0 marks an empty output, which PixelToReference() tests before it divides.
        box.scale = 0;
        return box;
    }
    const float want = kReferenceWidth / kReferenceHeight;
    const float real = static_cast<float>(w) / static_cast<float>(h);
    box.width = w;
    box.height = h;
    if (std::fabs(want - real) < 0.0001f) {
        box.scale = static_cast<float>(w) / kReferenceWidth;
    } else if (want > real) {
        // Taller than 16:9: bars above and below.
        box.scale = static_cast<float>(w) / kReferenceWidth;
        // An output of 1280 x 1024 gives scale 0.667, a drawn height of 720 and bars of (1024 -
        // 720) / 2 = 152 pixels.
        box.height = static_cast<int>(std::floor(kReferenceHeight * box.scale));
        box.y = (h - box.height) / 2;
    } else {
        // Wider than 16:9: bars left and right.
        box.scale = static_cast<float>(h) / kReferenceHeight;
        box.width = static_cast<int>(std::floor(kReferenceWidth * box.scale));
        box.x = (w - box.width) / 2;
    }
    return box;
}

Vector2 Letterbox::PixelToReference(Vector2 p) const {
    if (scale <= 0) return {};
    return {(p.x - static_cast<float>(x)) / scale, (p.y - static_cast<float>(y)) / scale};
}

Vector2 Letterbox::ReferenceToPixel(Vector2 r) const {
    return {static_cast<float>(x) + r.x * scale, static_cast<float>(y) + r.y * scale};
}

Vector2 Letterbox::ReferenceToScreen(Vector2 r) {
    return {r.x, kReferenceHeight - r.y};
}

std::optional<RectF> Letterbox::ReferenceToWindow(RectF r, int pw, int ph, int ww, int wh) {
    if (pw <= 0 || ph <= 0) return std::nullopt;
    // Reference pixels -> output pixels -> window coordinates (high-density outputs have more
    // pixels than the window has points).
    Letterbox box = For(pw, ph);
    // Both corners are converted and then subtracted, so the bar offset drops out of the size.
    // With 3840 pixels across a 1920 point window, sx is 0.5.
    Vector2 a = box.ReferenceToPixel({r.x, r.y});
    Vector2 b = box.ReferenceToPixel({r.x + r.width, r.y + r.height});
    float sx = static_cast<float>(ww) / static_cast<float>(pw),
          sy = static_cast<float>(wh) / static_cast<float>(ph);
    return RectF{a.x * sx, a.y * sy, (b.x - a.x) * sx, (b.y - a.y) * sy};
}

} // namespace Kavro
