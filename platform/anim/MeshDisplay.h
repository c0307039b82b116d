// A plain world display for effect parts: a tinted sprite at the node's placement, or nothing
// without a sprite. Effects enable and disable it.
#pragma once

#include <memory>

#include "platform/math/Color.h"
#include "platform/render/Sprite.h"
#include "platform/render/WorldRenderer.h"

namespace Kavro {

class MeshDisplay : public WorldRenderer {
public:
    std::shared_ptr<const Sprite> sprite;
    Color color = Color::White();

    void Draw(DrawContext& ctx) override;
};

} // namespace Kavro
