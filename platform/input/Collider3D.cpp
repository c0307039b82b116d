/*
 * Describes the collider shapes to the type registry at namespace scope: the shared centre is
 * registered once on the base, and the sphere, box and capsule name that base and add just their
 * own fields.
 */
#include "platform/input/Collider3D.h"

#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(Collider, "Kavro.Collider").Base<Component>().Field("center", &Collider::center);
KAVRO_REGISTER_TYPE(SphereCollider, "Kavro.SphereCollider")
    .Base<Collider>()
    .Field("radius", &SphereCollider::radius);
KAVRO_REGISTER_TYPE(BoxCollider, "Kavro.BoxCollider").Base<Collider>().Field("size", &BoxCollider::size);
KAVRO_REGISTER_TYPE(CapsuleCollider, "Kavro.CapsuleCollider")
    .Base<Collider>()
    .Field("radius", &CapsuleCollider::radius)
    .Field("height", &CapsuleCollider::height)
    .Field("direction", &CapsuleCollider::direction);

} // namespace Kavro
