/*
 * Turns world-space rectangles into textured screen quads in the draw list. The single-quad
 * functions compute four corners and texture coordinates, then share DrawCorners, which projects
 * them through the camera and applies the context's alpha. Batch instead gathers many centred
 * quads of one sprite into a single draw command: construct it, call AddCentred for each quad,
 * then Finish to attach the node. Without a camera, or at zero alpha, no quad is added.
 */
#include "platform/anim/WorldQuad.h"

#include "platform/core/Node.h"
#include "platform/render/Camera.h"

namespace Kavro::WorldQuad {

namespace {
// Divides the sprite's pixel rectangle by the texture size: x 32 and width 64 on a texture 128
// wide give u from 0.25 to 0.75. The texture must exist and have a non-zero size, which callers
// check first.
void SpriteUv(const Sprite& sprite, Vector2& uvMin, Vector2& uvMax) {
    const Texture& tex = *sprite.GetTexture();
    RectF r = sprite.Rect();
    uvMin = {r.x / static_cast<float>(tex.Width()), r.y / static_cast<float>(tex.Height())};
    uvMax = {(r.x + r.width) / static_cast<float>(tex.Width()),
             (r.y + r.height) / static_cast<float>(tex.Height())};
}
bool Usable(const std::shared_ptr<const Sprite>& sprite) {
    return sprite && sprite->GetTexture() && sprite->GetTexture()->Width() > 0 &&
           sprite->GetTexture()->Height() > 0;
}
} // namespace

void DrawCorners(DrawContext& ctx, const Node& node, const Vector3 world[4],
                 std::shared_ptr<const Texture> texture, Vector2 uvMin, Vector2 uvMax, Color color) {
    if (!ctx.camera) return;
    color.a *= ctx.alpha;
    if (color.a <= 0) return;
    Vector2 corners[4];
    for (int i = 0; i < 4; ++i) {
        Vector3 screen = ctx.camera->WorldToScreenPoint(world[i]);
        corners[i] = ScreenToDrawPoint({screen.x, screen.y});
    }
    ctx.list.AddQuad(std::move(texture), corners, uvMin, uvMax, color);
    ctx.Tag(node);
}

// The rectangle stays aligned to the world x and y axes, whatever the node's rotation. Without a
// usable sprite the quad is still drawn, with no texture and the full 0 to 1 coordinates.
void DrawCentred(DrawContext& ctx, const Node& node, Vector3 centre, Vector2 size,
                 const std::shared_ptr<const Sprite>& sprite, Color color) {
    float hx = size.x * 0.5f, hy = size.y * 0.5f;
    const Vector3 world[4] = {{centre.x - hx, centre.y + hy, centre.z},
                              {centre.x + hx, centre.y + hy, centre.z},
                              {centre.x + hx, centre.y - hy, centre.z},
                              {centre.x - hx, centre.y - hy, centre.z}};
    Vector2 uvMin{0, 0}, uvMax{1, 1};
    std::shared_ptr<const Texture> texture;
    if (Usable(sprite)) {
        SpriteUv(*sprite, uvMin, uvMax);
        texture = sprite->GetTexture();
    }
    DrawCorners(ctx, node, world, std::move(texture), uvMin, uvMax, color);
}

void DrawSprite(DrawContext& ctx, const Node& node, const Matrix4x4& localToWorld, const Sprite& sprite,
                Color color) {
    // Unlike DrawCentred, a sprite without a usable texture draws nothing here.
    if (!sprite.GetTexture() || sprite.GetTexture()->Width() == 0 || sprite.GetTexture()->Height() == 0)
        return;
    Vector2 size = sprite.WorldSize();
    Vector2 pivot = sprite.Pivot();
    // Places the pivot at the local origin: a 2 by 3 sprite with pivot (0.5, 0) spans x from -1 to
    // 1 and y from 0 to 3, before the node's matrix moves it.
    float x0 = -pivot.x * size.x, x1 = x0 + size.x;
    float y0 = -pivot.y * size.y, y1 = y0 + size.y;
    const Vector3 local[4] = {{x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}};
    Vector3 world[4];
    for (int i = 0; i < 4; ++i)
        world[i] = localToWorld.MultiplyPoint(local[i]);
    Vector2 uvMin, uvMax;
    SpriteUv(sprite, uvMin, uvMax);
    DrawCorners(ctx, node, world, sprite.GetTexture(), uvMin, uvMax, color);
}

Batch::Batch(DrawContext& ctx, const std::shared_ptr<const Sprite>& sprite) : ctx_(ctx) {
    if (Usable(sprite)) {
        SpriteUv(*sprite, uvMin_, uvMax_);
        texture_ = sprite->GetTexture();
    }
}

// The command is created on first use, so a batch whose quads are all skipped leaves nothing in
// the list. Its index is kept, not a reference, because adding further commands may move the
// stored ones.
DrawCommand& Batch::Command() {
    if (!started_) {
        started_ = true;
        index_ = ctx_.list.commands.size();
        ctx_.list.Add().texture = texture_;
    }
    return ctx_.list.commands[index_];
}

void Batch::AddCentred(Vector3 centre, Vector2 size, Color color) {
    if (!ctx_.camera) return;
    color.a *= ctx_.alpha;
    if (color.a <= 0 || size.x <= 0 || size.y <= 0) return;
    float hx = size.x * 0.5f, hy = size.y * 0.5f;
    const Vector3 world[4] = {{centre.x - hx, centre.y + hy, centre.z},
                              {centre.x + hx, centre.y + hy, centre.z},
                              {centre.x + hx, centre.y - hy, centre.z},
                              {centre.x - hx, centre.y - hy, centre.z}};
    // Same order as the corners: top left, top right, bottom right, bottom left.
    const Vector2 uv[4] = {
        {uvMin_.x, uvMin_.y}, {uvMax_.x, uvMin_.y}, {uvMax_.x, uvMax_.y}, {uvMin_.x, uvMax_.y}};
    DrawCommand& command = Command();
    // Indices count from the vertices already in the command: the third quad starts at 8 and adds
    // 8, 9, 10 and 8, 10, 11.
    int base = static_cast<int>(command.vertices.size());
    for (int i = 0; i < 4; ++i) {
        Vector3 screen = ctx_.camera->WorldToScreenPoint(world[i]);
        command.vertices.push_back({ScreenToDrawPoint({screen.x, screen.y}), color, uv[i]});
    }
    for (int i : {0, 1, 2, 0, 2, 3})
        command.indices.push_back(base + i);
}

// Does nothing if no quad was added. Clearing `started_` makes a later AddCentred open a new
// command instead of extending this one.
void Batch::Finish(const Node& node) {
    if (!started_) return;
    DrawCommand& command = ctx_.list.commands[index_];
    command.nodeId = node.InstanceId();
    command.node = Handle<const Node>(&node);
    started_ = false;
}

} // namespace Kavro::WorldQuad
