#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(Image::Type, "Kavro.Image.Type")
    .EnumMember("Simple", Image::Type::Simple)
    .EnumMember("Sliced", Image::Type::Sliced)
    .EnumMember("Filled", Image::Type::Filled);
KAVRO_REGISTER_TYPE(Image::FillMethod, "Kavro.Image.FillMethod")
    .EnumMember("Horizontal", Image::FillMethod::Horizontal)
    .EnumMember("Vertical", Image::FillMethod::Vertical)
    .EnumMember("Radial360", Image::FillMethod::Radial360);
KAVRO_REGISTER_TYPE(Image, "Kavro.Image")
    .Base<Graphic>()
    .Field("sprite", &Image::sprite)
    .Field("type", &Image::type)
    .Field("fillMethod", &Image::fillMethod)
    .Field("fillOrigin", &Image::fillOrigin)
    .Field("fillClockwise", &Image::fillClockwise)
    .Field("fillAmount", &Image::fillAmount)
    .Field("preserveAspect", &Image::preserveAspect);

namespace {

Vector2 Lerp2(Vector2 a, Vector2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// A point of the quad at (u, v): u from left to right, v from top to bottom.
Vector2 QuadPoint(const Vector2 q[4], float u, float v) {
    Vector2 top = Lerp2(q[0], q[1], u), bottom = Lerp2(q[3], q[2], u);
    return Lerp2(top, bottom, v);
}

struct UvRect {
    Vector2 min, max;
};

UvRect SpriteUv(const Sprite* sprite) {
    if (!sprite || !sprite->GetTexture() || sprite->GetTexture()->Width() == 0) return {{0, 0}, {1, 1}};
    const Texture& t = *sprite->GetTexture();
    RectF r = sprite->Rect();
    return {{r.x / t.Width(), r.y / t.Height()},
            {(r.x + r.width) / t.Width(), (r.y + r.height) / t.Height()}};
}

} // namespace

void Image::Populate(DrawContext& ctx) {
    Vector2 screen[4], draw[4];
    RectCorners(screen, draw);
    Color c = DrawColor(ctx);
    if (c.a > 0) {
        if (preserveAspect && sprite && sprite->Rect().height > 0) {
            // Shrink the drawn quad about its centre to the sprite's aspect.
            float w = draw[1].x - draw[0].x, h = draw[3].y - draw[0].y;
            float aspect = sprite->Rect().width / sprite->Rect().height;
            // A mirrored image has a negative width or height: sizes are computed on magnitudes
            // and each side keeps its own sign, so the picture stays mirrored, not flipped.
            float sx = w < 0 ? -1.0f : 1.0f, sy = h < 0 ? -1.0f : 1.0f;
            float fw = w, fh = h;
            if (h != 0 && std::fabs(w / h) > aspect)
                fw = std::fabs(h) * aspect * sx;
            else if (aspect != 0)
                fh = std::fabs(w) / aspect * sy;
            float cx = (draw[0].x + draw[2].x) / 2, cy = (draw[0].y + draw[2].y) / 2;
            draw[0] = {cx - fw / 2, cy - fh / 2};
            draw[1] = {cx + fw / 2, cy - fh / 2};
            draw[2] = {cx + fw / 2, cy + fh / 2};
            draw[3] = {cx - fw / 2, cy + fh / 2};
        }
        if (type == Type::Sliced && sprite && !sprite->Border().IsZero())
            PopulateSliced(ctx, draw, c);
        else if (type == Type::Filled)
            PopulateFilled(ctx, draw, c);
        else {
            UvRect uv = SpriteUv(sprite.get());
            ctx.list.AddQuad(sprite ? sprite->GetTexture() : nullptr, draw, uv.min, uv.max, c);
            ctx.Tag(GetNode());
        }
    }
    AddHitTarget(ctx, screen);
}

void Image::PopulateSliced(DrawContext& ctx, const Vector2 q[4], Color c) {
    // Nine quads; the borders keep their pixel size (shrunk when the rectangle is too small).
    const Texture& t = *sprite->GetTexture();
    RectF r = sprite->Rect();
    SpriteBorder b = sprite->Border();
    float w = q[1].x - q[0].x, h = q[3].y - q[0].y;
    float sx =
        (b.left + b.right) > std::fabs(w) && (b.left + b.right) > 0 ? std::fabs(w) / (b.left + b.right) : 1;
    float sy =
        (b.top + b.bottom) > std::fabs(h) && (b.top + b.bottom) > 0 ? std::fabs(h) / (b.top + b.bottom) : 1;
    float s = std::min(sx, sy);
    float xs[4] = {0, b.left * s / w, 1 - b.right * s / w, 1};
    float ys[4] = {0, b.top * s / h, 1 - b.bottom * s / h, 1};
    float us[4] = {r.x / t.Width(), (r.x + b.left) / t.Width(), (r.x + r.width - b.right) / t.Width(),
                   (r.x + r.width) / t.Width()};
    float vs[4] = {r.y / t.Height(), (r.y + b.top) / t.Height(), (r.y + r.height - b.bottom) / t.Height(),
                   (r.y + r.height) / t.Height()};
    DrawCommand& cmd = ctx.list.Add();
    cmd.kind = DrawCommand::Kind::Triangles;
    cmd.texture = sprite->GetTexture();
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            cmd.vertices.push_back({QuadPoint(q, xs[i], ys[j]), c, {us[i], vs[j]}});
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            int a = j * 4 + i;
            cmd.indices.insert(cmd.indices.end(), {a, a + 1, a + 5, a, a + 5, a + 4});
        }
    ctx.Tag(GetNode());
}

void Image::PopulateFilled(DrawContext& ctx, const Vector2 q[4], Color c) {
    float f = std::clamp(fillAmount, 0.0f, 1.0f);
    if (f <= 0) return;
    UvRect uv = SpriteUv(sprite.get());
    auto texture = sprite ? sprite->GetTexture() : nullptr;
    auto uvAt = [&](float u, float v) -> Vector2 {
        return {uv.min.x + (uv.max.x - uv.min.x) * u, uv.min.y + (uv.max.y - uv.min.y) * v};
    };
    if (fillMethod != FillMethod::Radial360) {
        // Keep the part of the quad from the origin edge up to the fill amount.
        float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
        if (fillMethod == FillMethod::Horizontal) {
            if (fillOrigin == 1)
                u0 = 1 - f;
            else
                u1 = f;
        } else {
            if (fillOrigin == 1)
                v1 = f; // from the top
            else
                v0 = 1 - f; // from the bottom
        }
        Vector2 corners[4] = {QuadPoint(q, u0, v0), QuadPoint(q, u1, v0), QuadPoint(q, u1, v1),
                              QuadPoint(q, u0, v1)};
        ctx.list.AddQuad(texture, corners, uvAt(u0, v0), uvAt(u1, v1), c);
        ctx.Tag(GetNode());
        return;
    }
    // Radial: a fan from the centre, starting at the origin side, sweeping f of a full turn.
    const float startAngles[4] = {270, 0, 90, 180}; // bottom, right, top, left (degrees, y up)
    float start = startAngles[std::clamp(fillOrigin, 0, 3)];
    float sweep = 360.0f * f * (fillClockwise ? -1.0f : 1.0f);
    int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / 6.0f)));
    DrawCommand& cmd = ctx.list.Add();
    cmd.kind = DrawCommand::Kind::Triangles;
    cmd.texture = texture;
    cmd.vertices.push_back({QuadPoint(q, 0.5f, 0.5f), c, uvAt(0.5f, 0.5f)});
    for (int i = 0; i <= steps; ++i) {
        float a = (start + sweep * i / steps) * 3.14159265f / 180.0f;
        float dx = std::cos(a), dy = std::sin(a);
        // Project the direction onto the unit square's edge.
        float m = std::max(std::fabs(dx), std::fabs(dy));
        float u = 0.5f + 0.5f * dx / m, v = 0.5f - 0.5f * dy / m;
        cmd.vertices.push_back({QuadPoint(q, u, v), c, uvAt(u, v)});
        if (i > 0) cmd.indices.insert(cmd.indices.end(), {0, i, i + 1});
    }
    ctx.Tag(GetNode());
}

} // namespace Kavro
