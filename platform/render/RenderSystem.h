// Builds each frame's draw list at the end of the frame: the world through the main camera
// (renderers in ascending sorting order), then every root canvas in ascending sorting order,
// each canvas's tree in sibling order. It also keeps what was drawn as pointer targets, and
// whether the frame differs from the previous one (backends skip drawing when it does not).
#pragma once

#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/render/DrawContext.h"
#include "platform/render/DrawList.h"

namespace Kavro {

class Node;

class RenderSystem : public EngineSystem {
public:
    void EndFrame(Engine& engine) override;

    // Builds the draw list now (EndFrame does this every frame).
    void Build(Engine& engine);
    const DrawList& Frame() const { return frame_; }
    // Whether the last built frame differs from the one before it.
    bool FrameChanged() const { return changed_; }
    // Forces the next frame to count as changed (window resized, textures lost).
    void Invalidate() { invalidated_ = true; }
    // User-interface elements as drawn in the last frame, bottom first.
    const std::vector<HitTarget>& HitTargets() const { return hitTargets_; }

    static RenderSystem* Of(Engine& engine);

private:
    void DrawCanvasTree(Node* node, DrawContext& ctx);

    DrawList frame_, previous_;
    std::vector<HitTarget> hitTargets_;
    bool changed_ = true;
    bool invalidated_ = true;
};

} // namespace Kavro
