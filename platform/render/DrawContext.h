// Passed to every renderer and graphic while a frame's draw list is built.
#pragma once

#include <vector>

#include "platform/core/Object.h"
#include "platform/render/DrawList.h"

namespace Kavro {

class Camera;
class Graphic;
class Node;

// A user-interface element as it was drawn: the pointer is tested against these, topmost last.
struct HitTarget {
    Handle<Graphic> graphic;
    Vector2 corners[4]; // screen points (bottom-left origin), as drawn
    bool Contains(Vector2 screenPoint) const;
};

struct DrawContext {
    DrawList& list;
    const Camera* camera = nullptr;
    // Product of the alpha groups above the element being drawn.
    float alpha = 1.0f;
    // Whether the alpha groups above let the pointer through.
    bool blocksRaycasts = true;
    std::vector<HitTarget>* hitTargets = nullptr;

    // Tags the last command with the node that made it.
    void Tag(const Node& node);
};

} // namespace Kavro
