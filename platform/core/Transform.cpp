/*
 * Derives world placement from each node's local values by walking up the parent chain, keeping
 * the result per node. World reads end in Cached, which fills the cache of every ancestor before
 * its own. Each setter stores a local value first and then calls Invalidate, which drops the
 * caches below it. New code that changes a local value must do the same, or descendants keep
 * returning stale placements.
 */
#include "platform/core/Transform.h"

#include "platform/core/Node.h"

namespace Kavro {

Transform* Transform::Parent() const {
    Node* parent = node_.Parent();
    return parent ? &parent->GetTransform() : nullptr;
}

const Transform::World& Transform::Cached() const {
    if (worldKept_) return world_;
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    if (const Transform* parent = Parent()) {
        const World& p = parent->Cached();
        world_.matrix = p.matrix * local;
        // Normalising at every level keeps rounding errors from building up down a deep chain.
        world_.rotation = (p.rotation * localRotation_).Normalized();
        world_.scale = {p.scale.x * localScale_.x, p.scale.y * localScale_.y, p.scale.z * localScale_.z};
    } else {
        world_ = {local, localRotation_, localScale_};
    }
    worldKept_ = true;
    return world_;
}

void Transform::Invalidate() {
    if (!worldKept_) return; // nothing below is kept either
    worldKept_ = false;
    for (std::size_t i = 0; i < node_.ChildCount(); ++i)
        node_.Child(i)->GetTransform().Invalidate();
}

Vector3 Transform::Position() const {
    const Transform* parent = Parent();
    return parent ? parent->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
    const Transform* parent = Parent();
    localPosition_ = parent ? parent->InverseTransformPoint(world) : world;
    Invalidate();
}

Quaternion Transform::Rotation() const {
    return Cached().rotation;
}

void Transform::SetRotation(Quaternion world) {
    const Transform* parent = Parent();
    // World rotation is parent times local, so the parent's inverse goes on the left to recover
    // local.
    localRotation_ =
        parent ? (Quaternion::Inverse(parent->Rotation()) * world).Normalized() : world.Normalized();
    Invalidate();
}

Vector3 Transform::LossyScale() const {
    return Cached().scale;
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    return Cached().matrix;
}

void Transform::Reset(bool scale) {
    localPosition_ = {};
    localRotation_ = Quaternion::Identity();
    if (scale) localScale_ = {1, 1, 1};
    Invalidate();
}

} // namespace Kavro
