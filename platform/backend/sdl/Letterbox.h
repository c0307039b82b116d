// Where the 1920 x 1080 reference screen lands in an output of another size: scaled to fit and
// centred, with bars on the sides or at the top and bottom. The sums are the ones SDL's logical
// size uses, so points converted here meet the pixels the renderer actually drew.
#pragma once

#include <optional>

#include "platform/math/Vector.h"
#include "platform/render/Sprite.h"

namespace Kavro {

struct Letterbox {
    // Output pixels per reference pixel.
    float scale = 1;
    // The drawn area in output pixels.
    int x = 0, y = 0, width = 0, height = 0;

    // For an output of `pixelWidth` x `pixelHeight`; an empty output gives scale 0.
    static Letterbox For(int pixelWidth, int pixelHeight);

    // Output pixels (top-left origin) to reference pixels (top-left origin, y down); points in
    // the bars land outside 0..1920 x 0..1080.
    Vector2 PixelToReference(Vector2 pixel) const;
    Vector2 ReferenceToPixel(Vector2 reference) const;
    // Reference pixels (top-left origin) to screen points (bottom-left origin, y up).
    static Vector2 ReferenceToScreen(Vector2 reference);

    // A rectangle in reference pixels (the input method's caret) in the coordinates of a window
    // `windowWidth` x `windowHeight` (points, or CSS pixels) whose output is `pixelWidth` x
    // `pixelHeight` pixels; none while the output is empty.
    static std::optional<RectF> ReferenceToWindow(RectF reference, int pixelWidth, int pixelHeight,
                                                  int windowWidth, int windowHeight);
};

} // namespace Kavro
