// A rectangle of a texture with a pivot and a pixels-per-unit scale: what images and sprite
// renderers draw. Sliced sprites keep a border that does not stretch (panels and buttons).
#pragma once

#include <memory>

#include "platform/math/Vector.h"
#include "platform/render/Texture.h"
#include "platform/resources/Asset.h"

namespace Kavro {

struct RectF {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const RectF&) const = default;
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// Borders in texture pixels: left, bottom, right, top.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
};

class Sprite : public Asset {
public:
    Sprite() = default;
    // The whole texture, pivot at the centre, 100 pixels per world unit.
    explicit Sprite(std::shared_ptr<const Texture> texture, float pixelsPerUnit = 100.0f);

    const std::shared_ptr<const Texture>& GetTexture() const { return texture_; }
    // In texture pixels, origin top-left.
    RectF Rect() const { return rect_; }
    void SetRect(RectF rect) { rect_ = rect; }
    // 0..1 of the rect, (0, 0) bottom-left.
    Vector2 Pivot() const { return pivot_; }
    void SetPivot(Vector2 pivot) { pivot_ = pivot; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    void SetPixelsPerUnit(float ppu) { pixelsPerUnit_ = ppu > 0 ? ppu : 100.0f; }
    SpriteBorder Border() const { return border_; }
    void SetBorder(SpriteBorder border) { border_ = border; }

    // Size in world units (the bounds of an unscaled sprite renderer).
    Vector2 WorldSize() const { return {rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_}; }

private:
    std::shared_ptr<const Texture> texture_;
    RectF rect_;
    Vector2 pivot_{0.5f, 0.5f};
    float pixelsPerUnit_ = 100.0f;
    SpriteBorder border_;
};

} // namespace Kavro
