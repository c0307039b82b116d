// The root of a user-interface tree drawn over the world, in reference-screen pixels
// (1920 x 1080). A root canvas keeps its rectangle equal to the screen; canvases draw in
// ascending sorting order, and inside one canvas children draw in sibling order.
#pragma once

#include "platform/core/Component.h"

namespace Kavro {

class Node;
class RectTransform;

class Canvas : public Component {
public:
    int sortingOrder = 0;

    // Root canvases (no canvas above them) are laid out to cover the screen.
    bool IsRootCanvas() const;
    RectTransform& GetRectTransform();

protected:
    void OnCreate() override;
};

// Multiplies the alpha of everything under its node, and can keep the pointer out of it.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    // Whether every enabled group on `node` and above it lets its controls be used.
    static bool AllowsInteraction(const Node& node);
};

} // namespace Kavro
