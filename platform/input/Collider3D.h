// Volume shapes a node can carry for the toolbox's collider arithmetic (end caps of capsules,
// radii under the node's scale). They hold their shape only: world picking uses Collider2D.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Vector.h"

namespace Kavro {

class Collider : public Component {
public:
    // In the node's local units.
    Vector3 center;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
};

class BoxCollider : public Collider {
public:
    Vector3 size{1, 1, 1};
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    // The capsule's axis: 0 = x, 1 = y, 2 = z.
    int direction = 1;
};

} // namespace Kavro
