/*
 * Rebuilds the draw list from nothing and decides whether it differs from the one before. Build
 * swaps the two lists, lets the world renderers and then the root canvases append through one
 * shared DrawContext, and compares at the end. The context carries alpha and raycast blocking down
 * a canvas tree; DrawCanvasTree restores both on its way out, so siblings do not affect each
 * other.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/WorldRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace Kavro {

namespace {
float Cross(Vector2 a, Vector2 b, Vector2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }
} // namespace

bool HitTarget::Contains(Vector2 p) const {
    // Inside a convex quad when on the same side of all four edges.
    bool anyPos = false, anyNeg = false;
    for (int i = 0; i < 4; ++i) {
        float c = Cross(corners[i], corners[(i + 1) % 4], p);
        // A point on an edge gives zero and sets neither flag, so edges count as inside. Either
        // winding works, so a mirrored quad is hit as well.
        anyPos |= c > 0;
        anyNeg |= c < 0;
    }
    return !(anyPos && anyNeg);
}

void DrawContext::Tag(const Node& node) {
    // Labels the last command only, so whoever appends several must tag after each one.
    if (list.commands.empty()) return;
    list.commands.back().nodeId = node.InstanceId();
    list.commands.back().nodeName = node.Name();
}

RenderSystem* RenderSystem::Of(Engine& engine) { return engine.GetSystem<RenderSystem>(); }

void RenderSystem::EndFrame(Engine& engine) { Build(engine); }

void RenderSystem::Build(Engine& engine) {
    // The swap must come before the clearing, or there would be no last frame to compare with.
    std::swap(previous_, frame_);
    frame_.Clear();
    hitTargets_.clear();

    Camera* camera = Camera::Main();
    frame_.clearColor = camera ? camera->backgroundColor : Color::Black();
    DrawContext ctx{frame_, camera, 1.0f, true, &hitTargets_};

    if (camera) {
        auto renderers = engine.FindObjectsOfType<WorldRenderer>();
        std::stable_sort(renderers.begin(), renderers.end(),
                         [](const WorldRenderer* a, const WorldRenderer* b) { return a->sortingOrder < b->sortingOrder; });
        for (WorldRenderer* r : renderers) r->Draw(ctx);
    }

    std::vector<Canvas*> canvases;
    for (Canvas* c : engine.FindObjectsOfType<Canvas>())
        if (c->IsRootCanvas()) canvases.push_back(c);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases) {
        ctx.alpha = 1.0f;
        ctx.blocksRaycasts = true;
        DrawCanvasTree(&c->GetNode(), ctx);
    }

    // An Invalidate counts for one build only, as the flag is reset here.
    changed_ = invalidated_ || !frame_.SameAs(previous_);
    invalidated_ = false;
}

void RenderSystem::DrawCanvasTree(Node* node, DrawContext& ctx) {
    if (!node->ActiveInHierarchy()) return;
    float alpha = ctx.alpha;
    bool blocks = ctx.blocksRaycasts;
    for (CanvasGroup* g : node->GetComponents<CanvasGroup>())
        if (g->IsActiveAndEnabled()) {
            // Nested groups multiply: 0.5 inside 0.5 draws at 0.25. One group that does not block
            // raycasts switches blocking off for everything below it.
            ctx.alpha *= g->alpha;
            ctx.blocksRaycasts = ctx.blocksRaycasts && g->blocksRaycasts;
        }
    for (Graphic* g : node->GetComponents<Graphic>())
        if (g->IsActiveAndEnabled()) g->Populate(ctx);
    for (Node* child : node->Children()) DrawCanvasTree(child, ctx);
    ctx.alpha = alpha;
    ctx.blocksRaycasts = blocks;
}

} // namespace Kavro
