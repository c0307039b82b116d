// A node's placement: local position, rotation (quaternion) and scale relative to its parent,
// with world values derived through the parent chain. Axes: x right, y up, z forward.
#pragma once

#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

namespace Kavro {

class Node;

class Transform {
public:
    explicit Transform(Node& node) : node_(node) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Node& GetNode() const { return node_; }
    // The parent node's placement, or null for a root.
    Transform* Parent() const;

    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) {
        localPosition_ = p;
        Invalidate();
    }
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) {
        localRotation_ = q.Normalized();
        Invalidate();
    }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) {
        localScale_ = s;
        Invalidate();
    }
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 deg) { SetLocalRotation(Quaternion::Euler(deg)); }

    Vector3 Position() const;
    void SetPosition(Vector3 world);
    Quaternion Rotation() const;
    void SetRotation(Quaternion world);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    // World scale, ignoring any skew from rotated, non-uniformly scaled parents.
    Vector3 LossyScale() const;

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }

    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
    Vector3 TransformPoint(Vector3 local) const { return LocalToWorldMatrix().MultiplyPoint(local); }
    Vector3 InverseTransformPoint(Vector3 world) const { return WorldToLocalMatrix().MultiplyPoint(world); }
    // Directions turn with the rotation only (scale does not apply).
    Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(Rotation()) * world; }

    // Position at zero, rotation identity and, when asked, scale one.
    void Reset(bool scale = true);

    // The world placement kept from the last time it was asked for is stale (the node moved
    // to another parent); changes of the local placement call it themselves.
    void Invalidate();

private:
    // The world placement, made from the parent's when first asked for after a change and
    // kept until this node or one above it changes: a kept one implies kept ones above it, so
    // a change marks its subtree only down to where nothing is kept.
    struct World {
        Matrix4x4 matrix;
        Quaternion rotation;
        Vector3 scale;
    };
    const World& Cached() const;

    Node& node_;
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    mutable World world_{};
    mutable bool worldKept_ = false;
};

} // namespace Kavro
