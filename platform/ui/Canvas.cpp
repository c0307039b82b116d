/*
 * Places root canvases on the reference screen and answers whether the groups above a node let its
 * controls be used. Both questions are settled by walking up the node tree on each call, so moving
 * a node under another parent needs no bookkeeping.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/DrawList.h"
#include "platform/ui/RectTransform.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(Canvas, "Kavro.Canvas").Base<Component>().Field("sortingOrder", &Canvas::sortingOrder);
KAVRO_REGISTER_TYPE(CanvasGroup, "Kavro.CanvasGroup")
    .Base<Component>()
    .Field("alpha", &CanvasGroup::alpha)
    .Field("interactable", &CanvasGroup::interactable)
    .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);

bool Canvas::IsRootCanvas() const {
    Node* p = GetNode().Parent();
    return !p || !p->GetComponentInParent<Canvas>(true);
}

RectTransform& Canvas::GetRectTransform() {
    auto* rt = GetNode().GetComponent<RectTransform>();
    return rt ? *rt : *GetNode().AddComponent<RectTransform>();
}

bool CanvasGroup::AllowsInteraction(const Node& node) {
    // Starts at the node itself. One enabled group that forbids interaction decides the result,
    // and a nearer group that allows it cannot override that.
    for (const Node* n = &node; n; n = n->Parent())
        for (CanvasGroup* g : n->GetComponents<CanvasGroup>())
            if (g->IsActiveAndEnabled() && !g->interactable) return false;
    return true;
}

void Canvas::OnCreate() {
    // Fetched before the root test, so a nested canvas gets its layout component too.
    RectTransform& rt = GetRectTransform();
    if (!IsRootCanvas()) return;
    // Centred on the screen, so world positions inside are screen points (origin bottom-left).
    rt.Configure({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {kReferenceWidth, kReferenceHeight}, {0, 0});
    // Replaces the position Configure has just derived from the anchors, so it must come after it.
    // At width 1920 the rectangle spans local x -960 to 960, and moving it by 960 puts its left
    // edge at 0.
    GetTransform().SetLocalPosition({kReferenceWidth / 2, kReferenceHeight / 2, 0});
    GetTransform().SetLocalRotation(Quaternion::Identity());
    GetTransform().SetLocalScale({1, 1, 1});
}

} // namespace Kavro
