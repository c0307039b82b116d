/*
 * Derives a rectangle from the parent's rectangle, the anchors, the pivot and sizeDelta, and keeps
 * its position only in the node's Transform. Sizes are computed on demand up the parent chain, but
 * stored local positions would go stale when a rectangle above changes. The setters here that
 * alter the rectangle therefore save the anchored positions below it first, change the fields,
 * then reapply those positions from parent to child.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(RectTransform, "Kavro.RectTransform")
    .Base<Component>()
    .Property("anchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin)
    .Property("anchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax)
    .Property("pivot", &RectTransform::Pivot, &RectTransform::SetPivot)
    .Property("sizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta)
    .Property("anchoredPosition", &RectTransform::AnchoredPosition, &RectTransform::SetAnchoredPosition);

RectTransform* RectTransform::ParentRect() const {
    Node* parent = GetNode().Parent();
    // Only the direct parent counts; a plain node in between cuts the layout chain.
    return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

RectF RectTransform::ParentLocalRect() const {
    RectTransform* p = ParentRect();
    return p ? p->Rect() : RectF{};
}

Vector2 RectTransform::AnchorReference(const RectF& pr) const {
    Vector2 aMin{pr.x + pr.width * anchorMin_.x, pr.y + pr.height * anchorMin_.y};
    Vector2 aMax{pr.x + pr.width * anchorMax_.x, pr.y + pr.height * anchorMax_.y};
    // The point between the two anchors chosen by the pivot: for a parent from x -100 with width
    // 200, anchors 0 and 1 and pivot 0.25, it is -50.
    return {aMin.x + (aMax.x - aMin.x) * pivot_.x, aMin.y + (aMax.y - aMin.y) * pivot_.y};
}

RectF RectTransform::Rect() const {
    RectF pr = ParentLocalRect();
    // With equal anchors the size is sizeDelta itself. Anchors 0 and 1 in a parent 200 wide with
    // sizeDelta -20 give 180.
    float w = pr.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x;
    float h = pr.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y;
    // The pivot is the local origin: width 180 with pivot 0.5 starts at x -90.
    return {-pivot_.x * w, -pivot_.y * h, w, h};
}

Vector2 RectTransform::AnchoredPosition() const {
    Vector3 lp = GetTransform().LocalPosition();
    Vector2 ref = AnchorReference(ParentLocalRect());
    return {lp.x - ref.x, lp.y - ref.y};
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
    Vector2 ref = AnchorReference(ParentLocalRect());
    // The depth is read back and kept, since anchoring covers only x and y.
    Vector3 lp = GetTransform().LocalPosition();
    GetTransform().SetLocalPosition({ref.x + position.x, ref.y + position.y, lp.z});
}

std::vector<RectTransform::SavedLayout> RectTransform::SaveChildren() const {
    std::vector<SavedLayout> saved;
    // Children without a RectTransform are skipped with all below them, whose rectangles do not
    // depend on this one.
    for (Node* child : GetNode().Children())
        if (auto* rt = child->GetComponent<RectTransform>())
            saved.push_back({rt, rt->AnchoredPosition(), rt->SaveChildren()});
    return saved;
}

void RectTransform::RelayoutChildren(const std::vector<SavedLayout>& saved) {
    for (const SavedLayout& child : saved) {
        child.rect->SetAnchoredPosition(child.anchored);
        child.rect->RelayoutChildren(child.children); // a stretched child changed size with us
    }
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    // Must be read before the anchors change, since it is derived from them. Moving both x anchors
    // from 0 to 0.5 in a parent 200 wide then shifts the local position by 100 and leaves the
    // anchored one as it was.
    Vector2 anchored = AnchoredPosition();
    auto saved = SaveChildren();
    anchorMin_ = min;
    anchorMax_ = max;
    SetAnchoredPosition(anchored);
    RelayoutChildren(saved);
}

void RectTransform::SetPivot(Vector2 pivot) {
    Vector2 anchored = AnchoredPosition();
    auto saved = SaveChildren();
    pivot_ = pivot;
    SetAnchoredPosition(anchored);
    RelayoutChildren(saved);
}

void RectTransform::SetSizeDelta(Vector2 size) {
    // The element's own position needs no saving: its reference point does not depend on its size.
    auto saved = SaveChildren();
    sizeDelta_ = size;
    RelayoutChildren(saved);
}

void RectTransform::Configure(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 sizeDelta,
                              Vector2 anchoredPosition) {
    // One save and one relayout serve all the changes, and the caller supplies the new anchored
    // position.
    auto saved = SaveChildren();
    anchorMin_ = anchorMin;
    anchorMax_ = anchorMax;
    pivot_ = pivot;
    sizeDelta_ = sizeDelta;
    SetAnchoredPosition(anchoredPosition);
    RelayoutChildren(saved);
}

std::array<Vector3, 4> RectTransform::WorldCorners() const {
    RectF r = Rect();
    const Transform& t = GetTransform();
    Matrix4x4 m = t.LocalToWorldMatrix();
    // Graphic::RectCorners relies on this order: bottom-left, top-left, top-right, bottom-right.
    return {m.MultiplyPoint({r.x, r.y, 0}), m.MultiplyPoint({r.x, r.y + r.height, 0}),
            m.MultiplyPoint({r.x + r.width, r.y + r.height, 0}), m.MultiplyPoint({r.x + r.width, r.y, 0})};
}

} // namespace Kavro
