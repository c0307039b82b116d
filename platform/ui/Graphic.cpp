/*
 * Supplies the steps shared by drawn elements: corners from the node's rectangle, the final
 * colour, and the pointer target. RectCorners fills both corner sets in one order, the screen set
 * serving hit testing.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(Graphic, "Kavro.Graphic")
    .Base<Component>()
    .Field("color", &Graphic::color)
    .Field("raycastTarget", &Graphic::raycastTarget);

RectTransform& Graphic::GetRectTransform() {
    auto* rt = GetNode().GetComponent<RectTransform>();
    return rt ? *rt : *GetNode().AddComponent<RectTransform>();
}

void Graphic::RectCorners(Vector2 screen[4], Vector2 draw[4]) {
    auto world = GetRectTransform().WorldCorners(); // bl, tl, tr, br
    // Draw order: top-left, top-right, bottom-right, bottom-left.
    const int order[4] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
        screen[i] = {world[order[i]].x, world[order[i]].y};
        draw[i] = ScreenToDrawPoint(screen[i]);
    }
}

Color Graphic::DrawColor(const DrawContext& ctx) const {
    // The group alpha scales only the alpha channel: colour alpha 0.5, tint alpha 0.5 and group
    // alpha 0.5 draw at 0.125.
    return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a * ctx.alpha};
}

void Graphic::AddHitTarget(DrawContext& ctx, const Vector2 screen[4]) {
    // A context without a target list is allowed and records nothing; a group that blocks no
    // raycasts has the same effect.
    if (!raycastTarget || !ctx.blocksRaycasts || !ctx.hitTargets) return;
    HitTarget t;
    t.graphic = this;
    for (int i = 0; i < 4; ++i)
        t.corners[i] = screen[i];
    ctx.hitTargets->push_back(t);
}

} // namespace Kavro
