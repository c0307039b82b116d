/*
 * Registers the world renderer types and draws a sprite as one textured quad. The local rectangle
 * comes from the sprite's world size and pivot, and the node's matrix places it. WorldBounds and
 * Draw derive that rectangle in the same way, so a change to one belongs in the other.
 */
#include "platform/render/SpriteRenderer.h"

#include <cmath>

#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(WorldRenderer, "Kavro.WorldRenderer")
    .Base<Component>()
    .Field("sortingOrder", &WorldRenderer::sortingOrder);
KAVRO_REGISTER_TYPE(SpriteRenderer, "Kavro.SpriteRenderer")
    .Base<WorldRenderer>()
    .Field("sprite", &SpriteRenderer::sprite)
    .Field("color", &SpriteRenderer::color)
    .Field("flipX", &SpriteRenderer::flipX)
    .Field("flipY", &SpriteRenderer::flipY);

Vector2 SpriteRenderer::BoundsSize() const {
    if (!sprite) return {};
    // Uses scale alone, so a rotated sprite reports its own width and height rather than the box
    // around it. The absolute value keeps a mirrored node's size positive.
    Vector3 s = GetTransform().LossyScale();
    Vector2 w = sprite->WorldSize();
    return {std::fabs(w.x * s.x), std::fabs(w.y * s.y)};
}

bool SpriteRenderer::WorldBounds(Bounds& bounds) const {
    if (!sprite) return false;
    Vector2 size = sprite->WorldSize();
    Vector2 pivot = sprite->Pivot();
    // The pivot lands on the node's origin: a 2 x 1 sprite with pivot (0.5, 0.5) spans -1..1 and
    // -0.5..0.5.
    float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
    Matrix4x4 m = GetTransform().LocalToWorldMatrix();
    for (int i = 0; i < 4; ++i) {
        Vector3 w = m.MultiplyPoint({x0 + (i & 1 ? size.x : 0), y0 + (i & 2 ? size.y : 0), 0});
        if (i == 0)
            bounds.SetMinMax(w, w);
        else
            bounds.Encapsulate(w);
    }
    return true;
}

void SpriteRenderer::Draw(DrawContext& ctx) {
    if (!sprite || !sprite->GetTexture() || !ctx.camera || color.a <= 0) return;
    const Texture& tex = *sprite->GetTexture();
    if (tex.Width() == 0 || tex.Height() == 0) return;
    Vector2 size = sprite->WorldSize();
    Vector2 pivot = sprite->Pivot();
    float x0 = -pivot.x * size.x, x1 = x0 + size.x;
    float y0 = -pivot.y * size.y, y1 = y0 + size.y;
    Matrix4x4 m = GetTransform().LocalToWorldMatrix();
    // top-left, top-right, bottom-right, bottom-left in local space
    const Vector3 local[4] = {{x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}};
    Vector2 corners[4];
    for (int i = 0; i < 4; ++i) {
        Vector3 screen = ctx.camera->WorldToScreenPoint(m.MultiplyPoint(local[i]));
        corners[i] = ScreenToDrawPoint({screen.x, screen.y});
    }
    RectF r = sprite->Rect();
    // Pixel coordinates become fractions of the texture: a rect at x 64, 64 wide, in a texture 128
    // wide gives u from 0.5 to 1.
    Vector2 uvMin{r.x / tex.Width(), r.y / tex.Height()};
    Vector2 uvMax{(r.x + r.width) / tex.Width(), (r.y + r.height) / tex.Height()};
    // Flipping swaps texture coordinates and leaves the corners alone, so the sprite mirrors
    // within its rectangle even when the pivot is off centre.
    if (flipX) std::swap(uvMin.x, uvMax.x);
    if (flipY) std::swap(uvMin.y, uvMax.y);
    Color c = color;
    c.a *= ctx.alpha;
    ctx.list.AddQuad(sprite->GetTexture(), corners, uvMin, uvMax, c);
    ctx.Tag(GetNode());
}

} // namespace Kavro
