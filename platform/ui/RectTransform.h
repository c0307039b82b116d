// Layout of a user-interface node inside its parent's rectangle: anchors (0..1 of the parent),
// a pivot (0..1 of itself), a size delta and an anchored position. The anchored position is
// the pivot's offset from the anchor reference point and is kept in the node's local
// position, so moving the node and setting the anchored position are the same thing.
// Units are reference pixels; inside a screen canvas world positions are screen points.
#pragma once

#include <array>

#include "platform/core/Component.h"
#include "platform/math/Vector.h"
#include "platform/render/Sprite.h"

namespace Kavro {

class RectTransform : public Component {
public:
    Vector2 AnchorMin() const { return anchorMin_; }
    Vector2 AnchorMax() const { return anchorMax_; }
    Vector2 Pivot() const { return pivot_; }
    Vector2 SizeDelta() const { return sizeDelta_; }
    // Each keeps the anchored positions of this node and of its descendants.
    void SetAnchors(Vector2 min, Vector2 max);
    void SetAnchorMin(Vector2 min) { SetAnchors(min, anchorMax_); }
    void SetAnchorMax(Vector2 max) { SetAnchors(anchorMin_, max); }
    void SetPivot(Vector2 pivot);
    void SetSizeDelta(Vector2 size);

    Vector2 AnchoredPosition() const;
    void SetAnchoredPosition(Vector2 position);

    // The rectangle in the node's own space (the pivot at the origin).
    RectF Rect() const;
    Vector2 Size() const { return {Rect().width, Rect().height}; }
    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> WorldCorners() const;
    // The parent's layout, or null when the parent has none.
    RectTransform* ParentRect() const;

    // Sets everything at once (scene loading), keeping the given anchored position.
    void Configure(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 sizeDelta,
                   Vector2 anchoredPosition);

private:
    RectF ParentLocalRect() const;
    Vector2 AnchorReference(const RectF& parentRect) const;
    // Re-applies anchored positions after this rectangle changed.
    // The anchored positions of the whole subtree, taken before a change of this rectangle and
    // put back after it: a stretched child changes size with its parent, so its own children
    // must have been read before either moved.
    struct SavedLayout {
        RectTransform* rect;
        Vector2 anchored;
        std::vector<SavedLayout> children;
    };
    void RelayoutChildren(const std::vector<SavedLayout>& saved);
    std::vector<SavedLayout> SaveChildren() const;

    Vector2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f}, sizeDelta_{100, 100};
};

} // namespace Kavro
