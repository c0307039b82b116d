/*
 * Works out world placement from local values by walking up the parent chain. Only local values
 * are stored, so each world query reads the ancestors as they are now, at a cost that grows with
 * depth, and a moved parent carries its children along.
 */
#include "platform/core/Transform.h"

#include "platform/core/Node.h"

namespace Kavro {

Transform* Transform::Parent() const {
    Node* parent = node_.Parent();
    return parent ? &parent->GetTransform() : nullptr;
}

Vector3 Transform::Position() const {
    const Transform* parent = Parent();
    return parent ? parent->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
    const Transform* parent = Parent();
    // Undoes the parent's whole matrix, scale included: under an unrotated parent at x 10 with
    // scale 2, world x 14 is stored as 2.
    localPosition_ = parent ? parent->InverseTransformPoint(world) : world;
}

Quaternion Transform::Rotation() const {
    const Transform* parent = Parent();
    return parent ? (parent->Rotation() * localRotation_).Normalized() : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
    const Transform* parent = Parent();
    // World is parent times local, so the inverse must stand on the left; quaternion products do
    // not commute.
    localRotation_ = parent ? (Quaternion::Inverse(parent->Rotation()) * world).Normalized() : world.Normalized();
}

Vector3 Transform::LossyScale() const {
    const Transform* parent = Parent();
    if (!parent) return localScale_;
    Vector3 p = parent->LossyScale();
    return {p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    const Transform* parent = Parent();
    return parent ? parent->LocalToWorldMatrix() * local : local;
}

void Transform::Reset(bool scale) {
    localPosition_ = {};
    localRotation_ = Quaternion::Identity();
    if (scale) localScale_ = {1, 1, 1};
}

} // namespace Kavro
