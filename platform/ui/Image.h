// A sprite (or a plain colour) filling the node's rectangle: simple, sliced (borders keep their
// size) or filled (horizontal, vertical or radial, by fillAmount 0..1).
#pragma once

#include <memory>

#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"

namespace Kavro {

class Image : public Graphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Filled = 2 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };

    std::shared_ptr<const Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1.0f;
    bool preserveAspect = false;

    float FillAmount() const { return fillAmount; }
    void SetFillAmount(float f) { fillAmount = f < 0 ? 0 : (f > 1 ? 1 : f); }

    void Populate(DrawContext& ctx) override;

private:
    void PopulateSliced(DrawContext& ctx, const Vector2 draw[4], Color c);
    void PopulateFilled(DrawContext& ctx, const Vector2 draw[4], Color c);
};

} // namespace Kavro
