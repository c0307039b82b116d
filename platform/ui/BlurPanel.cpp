/*
 * Draws a panel as a blur command over its bounding rectangle, followed by a plain quad in the
 * panel's colour. The radius can be set as a registered field or by name, and is checked only when
 * drawing. Blur and quad are decided separately, so either can appear alone.
 */
#include "platform/ui/BlurPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(BlurPanel, "Kavro.BlurPanel").Base<Graphic>().Field("_Radius", &BlurPanel::_Radius);

void BlurPanel::SetFloat(std::string_view name, float value) {
    if (name == "_Radius")
        _Radius = value;
    else
        Log::Warning("BlurPanel \"" + GetNode().Name() + "\" has no float property \"" + std::string(name) +
                     "\".");
}

float BlurPanel::GetFloat(std::string_view name) const {
    if (name == "_Radius") return _Radius;
    Log::Warning("BlurPanel \"" + GetNode().Name() + "\" has no float property \"" + std::string(name) +
                 "\".");
    return 0;
}

void BlurPanel::Populate(DrawContext& ctx) {
    Vector2 screen[4], draw[4];
    RectCorners(screen, draw);
    if (ctx.alpha > 0 && std::isfinite(_Radius) && _Radius > 0) {
        // The blur area is axis-aligned, so a rotated panel blurs its bounding box: corner x
        // values 10, 30, 50, 30 give x 10 and width 40.
        float x0 = draw[0].x, x1 = draw[0].x, y0 = draw[0].y, y1 = draw[0].y;
        for (const Vector2& p : draw) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        DrawCommand& cmd = ctx.list.Add();
        cmd.kind = DrawCommand::Kind::Blur;
        cmd.area = {x0, y0, x1 - x0, y1 - y0};
        cmd.radius = _Radius;
        ctx.Tag(GetNode());
    }
    Color c = DrawColor(ctx);
    if (c.a > 0) {
        ctx.list.AddQuad(nullptr, draw, {0, 0}, {1, 1}, c);
        ctx.Tag(GetNode());
    }
    // Reached even when nothing was drawn.
    AddHitTarget(ctx, screen);
}

} // namespace Kavro
