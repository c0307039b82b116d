// Drawing helpers for the effect renderers: one axis-aligned or placed quad in world units,
// turned into draw-list points through the frame's camera.
#pragma once

#include <memory>

#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector.h"
#include "platform/render/DrawContext.h"
#include "platform/render/Sprite.h"

namespace Kavro {

class Node;

namespace WorldQuad {

// A quad of `size` world units centred on `centre` (screen-aligned), textured with `sprite`
// (plain colour without one). Does nothing without a camera or when fully transparent.
void DrawCentred(DrawContext& ctx, const Node& node, Vector3 centre, Vector2 size,
                 const std::shared_ptr<const Sprite>& sprite, Color color);
// The sprite's rectangle at its world size and pivot, placed by `localToWorld`.
void DrawSprite(DrawContext& ctx, const Node& node, const Matrix4x4& localToWorld, const Sprite& sprite,
                Color color);
// A quad with a given texture (null for plain colour) and corners in world space
// (top-left, top-right, bottom-right, bottom-left).
void DrawCorners(DrawContext& ctx, const Node& node, const Vector3 world[4],
                 std::shared_ptr<const Texture> texture, Vector2 uvMin, Vector2 uvMax, Color color);

// Many screen-aligned quads sharing one texture, drawn as one command (particles, trail points).
class Batch {
public:
    Batch(DrawContext& ctx, const std::shared_ptr<const Sprite>& sprite);
    // A quad of `size` world units centred on `centre`.
    void AddCentred(Vector3 centre, Vector2 size, Color color);
    // Appends the command (nothing when no quad was added); tags it with `node`.
    void Finish(const Node& node);

private:
    // The list's command for the batch, appended with the first quad (it reuses the list's
    // kept storage); its index, since other commands may follow before the batch finishes.
    DrawCommand& Command();

    DrawContext& ctx_;
    std::shared_ptr<const Texture> texture_;
    std::size_t index_ = 0;
    bool started_ = false;
    Vector2 uvMin_{0, 0}, uvMax_{1, 1};
};

} // namespace WorldQuad
} // namespace Kavro
