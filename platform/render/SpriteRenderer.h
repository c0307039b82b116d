// Draws a sprite at its node's placement in the world.
#pragma once

#include <memory>

#include "platform/math/Color.h"
#include "platform/render/Sprite.h"
#include "platform/render/WorldRenderer.h"

namespace Kavro {

class SpriteRenderer : public WorldRenderer {
public:
    std::shared_ptr<const Sprite> sprite;
    Color color = Color::White();
    bool flipX = false, flipY = false;

    // World-space size of the sprite as drawn at the node's scale ((0, 0) without a sprite).
    Vector2 BoundsSize() const;
    void Draw(DrawContext& ctx) override;
    // The box around the sprite's rectangle as placed in the world.
    bool WorldBounds(Bounds& bounds) const override;
};

} // namespace Kavro
