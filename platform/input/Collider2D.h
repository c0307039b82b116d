// Shapes that world picking can hit: an axis-aligned box or a circle around the node's
// position (scaled with the node), offset in local units.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Vector.h"

namespace Kavro {

class Engine;

class Collider2D : public Component {
public:
    Vector2 offset;
    virtual bool OverlapPoint(Vector2 worldPoint) const = 0;
};

class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1, 1};
    bool OverlapPoint(Vector2 worldPoint) const override;
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;
    bool OverlapPoint(Vector2 worldPoint) const override;
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vector2 point;
    explicit operator bool() const { return collider != nullptr; }
};

class Physics2D {
public:
    // The collider under a world point: of several, the one whose node was created last
    // (drawn on top); none when nothing is there.
    static RaycastHit2D OverlapPoint(Engine& engine, Vector2 worldPoint);
    // A ray from `origin`; a zero direction tests the origin point alone.
    static RaycastHit2D Raycast(Engine& engine, Vector2 origin, Vector2 direction, float distance = 1e6f);
};

} // namespace Kavro
