/*
 * Finds which collider lies under a world point or along a ray. Each shape tests the point in its
 * node's local space, Physics2D::OverlapPoint picks one of the shapes that match, and Raycast
 * repeats that query at points along the ray until one hits.
 */
#include "platform/input/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(Collider2D, "Kavro.Collider2D").Base<Component>().Field("offset", &Collider2D::offset);
KAVRO_REGISTER_TYPE(BoxCollider2D, "Kavro.BoxCollider2D")
    .Base<Collider2D>()
    .Field("size", &BoxCollider2D::size);
KAVRO_REGISTER_TYPE(CircleCollider2D, "Kavro.CircleCollider2D")
    .Base<Collider2D>()
    .Field("radius", &CircleCollider2D::radius);

bool BoxCollider2D::OverlapPoint(Vector2 p) const {
    // The 2D point has no depth, so it borrows the node's own z before going into local space.
    Vector3 local = GetTransform().InverseTransformPoint({p.x, p.y, GetTransform().Position().z});
    // Edges count as inside: with size 1 and no offset, a local x of 0.5 still hits.
    return std::fabs(local.x - offset.x) <= size.x / 2 && std::fabs(local.y - offset.y) <= size.y / 2;
}

bool CircleCollider2D::OverlapPoint(Vector2 p) const {
    Vector3 local = GetTransform().InverseTransformPoint({p.x, p.y, GetTransform().Position().z});
    float dx = local.x - offset.x, dy = local.y - offset.y;
    return dx * dx + dy * dy <= radius * radius;
}

RaycastHit2D Physics2D::OverlapPoint(Engine& engine, Vector2 worldPoint) {
    RaycastHit2D best;
    // Starting at 0 with >= below lets a node of id 0 win; on equal ids, as with two colliders on
    // one node, the later in the list is kept.
    std::uint64_t bestId = 0;
    for (Collider2D* c : engine.FindObjectsOfType<Collider2D>())
        if (c->OverlapPoint(worldPoint) && c->GetNode().InstanceId() >= bestId) {
            best = {c, worldPoint};
            bestId = c->GetNode().InstanceId();
        }
    return best;
}

RaycastHit2D Physics2D::Raycast(Engine& engine, Vector2 origin, Vector2 direction, float distance) {
    float len = direction.Length();
    if (len < 1e-6f) return OverlapPoint(engine, origin);
    // March along the ray in small steps; picking rays are short and colliders few.
    Vector2 dir = direction * (1.0f / len);
    const float step = std::max(0.01f, distance / 10000.0f);
    // `dir` has length one, so `t` is a distance in world units. The origin is tested first, so a
    // ray that starts inside a collider hits there.
    for (float t = 0; t <= distance; t += step)
        if (auto hit = OverlapPoint(engine, origin + dir * t)) return hit;
    return {};
}

} // namespace Kavro
