// Builds each frame's draw list at the end of the frame: the world through the main camera
// (renderers in ascending sorting order, ties in hierarchy order), then every root canvas in
// ascending sorting order, each canvas's tree in sibling order. It also keeps what was drawn
// as pointer targets, and whether the frame differs from the previous one (backends skip
// drawing when it does not).
//
// It searches no tree per frame: world renderers are kept in a list as they are enabled and
// disabled, sorted again only when one joined, a sorting order changed or nodes moved; the
// canvases' trees are flattened into a list of what to draw (alpha groups included), made
// again only when a canvas, alpha group or user-interface element was enabled or disabled, or
// nodes moved.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/render/DrawContext.h"
#include "platform/render/DrawList.h"

namespace Kavro {

class Canvas;
class CanvasGroup;
class Component;
class Graphic;
class Node;
class WorldRenderer;

class RenderSystem : public EngineSystem {
public:
    void EndFrame(Engine& engine) override;
    void ComponentLiveChanged(Component& component, bool live) override;
    void HierarchyChanged(Node& node, bool removed) override;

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
    // One step of the flattened canvas trees.
    struct CanvasStep {
        enum class Kind : std::uint8_t { Canvas, Enter, Group, Draw, Leave } kind;
        Component* component; // the root canvas, the alpha group or the element (null for Leave)
    };
    struct WorldEntry {
        WorldRenderer* renderer;
        int sortingOrder;      // as sorted
        std::vector<int> path; // hierarchy place, for ties
    };

    // The first build of an engine that had components before this system was added.
    void CollectAll(Engine& engine);
    void SortWorld();
    void FlattenCanvases(Engine& engine);
    void Flatten(Node* node, std::vector<CanvasStep>& out);

    DrawList frame_, previous_;
    std::vector<HitTarget> hitTargets_;
    bool changed_ = true;
    bool invalidated_ = true;

    bool collected_ = false;
    std::vector<WorldEntry> world_;
    bool worldUnsorted_ = true;   // a renderer joined, or an order changed
    bool worldPathsStale_ = true; // nodes moved: the kept paths may be wrong
    std::vector<CanvasStep> canvasSteps_;
    std::vector<int> canvasOrders_; // the root canvases' sorting orders, as flattened
    bool canvasesStale_ = true;
    struct GroupState {
        float alpha;
        bool blocksRaycasts;
    };
    std::vector<GroupState> groupStack_;
    std::vector<WorldRenderer*> drawing_;
};

} // namespace Kavro
