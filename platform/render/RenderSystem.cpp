/*
 * Turns the live renderers and canvases into one draw list per frame. Engine callbacks only edit
 * the world list or set stale flags; Build then repairs what is stale, draws the world, replays
 * the flattened canvas steps and compares the result with the previous frame. The lists hold plain
 * pointers, so they depend on ComponentLiveChanged and HierarchyChanged being delivered before the
 * next Build.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/HierarchyOrder.h"
#include "platform/render/WorldRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace Kavro {

namespace {
// Positive when p lies on one side of the line from a to b, negative on the other, zero on the
// line.
float Cross(Vector2 a, Vector2 b, Vector2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}
} // namespace

bool HitTarget::Contains(Vector2 p) const {
    // Inside a convex quad when on the same side of all four edges.
    bool anyPos = false, anyNeg = false;
    // Both windings work, since only mixed signs reject a point. A point on an edge gives zero
    // there and still counts as inside.
    for (int i = 0; i < 4; ++i) {
        float c = Cross(corners[i], corners[(i + 1) % 4], p);
        anyPos |= c > 0;
        anyNeg |= c < 0;
    }
    return !(anyPos && anyNeg);
}

void DrawContext::Tag(const Node& node) {
    // Labels the most recent command, so callers add their command first; on an empty list it does
    // nothing.
    if (list.commands.empty()) return;
    list.commands.back().nodeId = node.InstanceId();
    list.commands.back().node = Handle<const Node>(&node);
}

RenderSystem* RenderSystem::Of(Engine& engine) {
    return engine.GetSystem<RenderSystem>();
}

void RenderSystem::EndFrame(Engine& engine) {
    Build(engine);
}

void RenderSystem::ComponentLiveChanged(Component& component, bool live) {
    // Before the first collection there is no list to maintain, because CollectAll will look up
    // the live renderers itself.
    if (!collected_) return;
    if (auto* r = dynamic_cast<WorldRenderer*>(&component)) {
        if (live) {
            // The empty path tells SortWorld to compute this entry's place even when the other
            // paths are still valid.
            world_.push_back({r, r->sortingOrder, {}});
            worldUnsorted_ = true;
        } else {
            std::erase_if(world_, [r](const WorldEntry& e) { return e.renderer == r; });
        }
    } else if (dynamic_cast<Graphic*>(&component) || dynamic_cast<CanvasGroup*>(&component) ||
               dynamic_cast<Canvas*>(&component)) {
        canvasesStale_ = true;
    }
}

void RenderSystem::HierarchyChanged(Node&, bool removed) {
    // Taking a node out keeps the others' order; their kept paths may have shifted.
    worldPathsStale_ = true;
    // The world list needs no new sort after a removal, but the stale flag makes the next sort
    // recompute the paths.
    if (removed) return;
    worldUnsorted_ = true;
    canvasesStale_ = true;
}

void RenderSystem::CollectAll(Engine& engine) {
    world_.clear();
    for (WorldRenderer* r : engine.FindObjectsOfType<WorldRenderer>())
        world_.push_back({r, r->sortingOrder, {}});
    worldUnsorted_ = worldPathsStale_ = canvasesStale_ = true;
    collected_ = true;
}

void RenderSystem::SortWorld() {
    for (WorldEntry& e : world_) {
        // Kept paths are reused when only a sorting order changed, which avoids climbing the tree
        // for each renderer.
        if (worldPathsStale_ || e.path.empty()) HierarchyPath(e.renderer->GetNode(), *e.renderer, e.path);
        e.sortingOrder = e.renderer->sortingOrder;
    }
    worldPathsStale_ = false;
    std::sort(world_.begin(), world_.end(), [](const WorldEntry& a, const WorldEntry& b) {
        return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder : a.path < b.path;
    });
    worldUnsorted_ = false;
}

void RenderSystem::FlattenCanvases(Engine& engine) {
    std::vector<Canvas*> roots;
    for (Canvas* c : engine.FindObjectsOfType<Canvas>())
        if (c->IsRootCanvas()) roots.push_back(c);
    // A stable sort leaves canvases of equal order in the sequence in which they were found.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    canvasSteps_.clear();
    canvasOrders_.clear();
    for (Canvas* c : roots) {
        canvasSteps_.push_back({CanvasStep::Kind::Canvas, c});
        canvasOrders_.push_back(c->sortingOrder);
        Flatten(&c->GetNode(), canvasSteps_);
    }
    canvasesStale_ = false;
}

void RenderSystem::Flatten(Node* node, std::vector<CanvasStep>& out) {
    if (!node->ActiveInHierarchy()) return;
    bool entered = false;
    for (CanvasGroup* g : node->GetComponents<CanvasGroup>())
        if (g->IsActiveAndEnabled()) {
            // One Enter is written before the node's first active group, so several groups on a
            // node share a single saved state and a single Leave.
            if (!entered) out.push_back({CanvasStep::Kind::Enter, nullptr});
            entered = true;
            out.push_back({CanvasStep::Kind::Group, g});
        }
    // A node's graphics come after its groups, so they are faded too, and before its children,
    // which therefore draw on top.
    for (Graphic* g : node->GetComponents<Graphic>())
        if (g->IsActiveAndEnabled()) out.push_back({CanvasStep::Kind::Draw, g});
    for (std::size_t i = 0; i < node->ChildCount(); ++i)
        Flatten(node->Child(i), out);
    // Leave follows the whole subtree and restores the state for the node's siblings.
    if (entered) out.push_back({CanvasStep::Kind::Leave, nullptr});
}

void RenderSystem::Build(Engine& engine) {
    if (!collected_) CollectAll(engine);
    // The last frame moves to previous_ for the comparison below, and frame_ receives the older
    // buffers, which must be cleared before use.
    std::swap(previous_, frame_);
    frame_.Clear();
    hitTargets_.clear();

    Camera* camera = Camera::Main();
    frame_.clearColor = camera ? camera->backgroundColor : Color::Black();
    DrawContext ctx{frame_, camera, 1.0f, true, &hitTargets_};

    if (camera) {
        // Sorting orders are plain fields that change without a callback, so they are compared
        // with the values used in the last sort.
        if (!worldUnsorted_)
            for (const WorldEntry& e : world_)
                if (e.renderer->sortingOrder != e.sortingOrder) {
                    worldUnsorted_ = true;
                    break;
                }
        if (worldUnsorted_) SortWorld();
        // Drawing may enable or disable renderers, which changes the list: draw from a copy.
        drawing_.clear();
        for (const WorldEntry& e : world_)
            drawing_.push_back(e.renderer);
        for (WorldRenderer* r : drawing_)
            if (r->IsActiveAndEnabled()) r->Draw(ctx);
    }

    if (!canvasesStale_) {
        // `root` advances on Canvas steps alone, as the && stops before it for other kinds. This
        // keeps it aligned with canvasOrders_, which has one entry per Canvas step.
        std::size_t root = 0;
        for (const CanvasStep& step : canvasSteps_)
            if (step.kind == CanvasStep::Kind::Canvas &&
                static_cast<Canvas*>(step.component)->sortingOrder != canvasOrders_[root++]) {
                canvasesStale_ = true;
                break;
            }
    }
    if (canvasesStale_) FlattenCanvases(engine);
    // Elements enabled while others draw show from the next frame on (the steps are kept).
    for (const CanvasStep& step : canvasSteps_) {
        switch (step.kind) {
        case CanvasStep::Kind::Canvas:
            // Each root canvas starts opaque and able to block raycasts, whatever the one before
            // it left behind.
            ctx.alpha = 1.0f;
            ctx.blocksRaycasts = true;
            groupStack_.clear();
            break;
        case CanvasStep::Kind::Enter:
            groupStack_.push_back({ctx.alpha, ctx.blocksRaycasts});
            break;
        case CanvasStep::Kind::Group:
            // The enabled check is repeated because a group may have been switched off since the
            // steps were made.
            if (auto* g = static_cast<CanvasGroup*>(step.component); g->IsActiveAndEnabled()) {
                // Nested groups multiply: 0.5 inside 0.5 draws at 0.25. Blocking needs the
                // agreement of each enclosing group.
                ctx.alpha *= g->alpha;
                ctx.blocksRaycasts = ctx.blocksRaycasts && g->blocksRaycasts;
            }
            break;
        case CanvasStep::Kind::Draw:
            if (auto* g = static_cast<Graphic*>(step.component); g->IsActiveAndEnabled()) g->Populate(ctx);
            break;
        case CanvasStep::Kind::Leave:
            ctx.alpha = groupStack_.back().alpha;
            ctx.blocksRaycasts = groupStack_.back().blocksRaycasts;
            groupStack_.pop_back();
            break;
        }
    }

    // An invalidation counts once: it forces this frame to be reported as changed and is then
    // cleared.
    changed_ = invalidated_ || !frame_.SameAs(previous_);
    invalidated_ = false;
}

} // namespace Kavro
