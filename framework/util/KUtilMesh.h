// The toolbox's mesh and bounds helpers: a quad mesh and a node showing it, the box around a
// model's renderers, the corners of a box and boxes carried into and out of a node's space,
// and text standing in the world.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/render/Mesh.h"

namespace Kavro {
class Node;
class Transform;
} // namespace Kavro

namespace Kavro::KUtil {

// Four vertices (-w/2, -h/2, 0), (-w/2, h/2, 0), (w/2, -h/2, 0), (w/2, h/2, 0) with texture
// coordinates (0, 0), (0, 1), (1, 0), (1, 1), triangles 0-1-2 and 3-2-1, normals (0, 0, 1).
std::shared_ptr<Mesh> CreateQuadMesh(float width, float height);
// A node showing such a quad with the material (when given).
Node* CreateQuad(const std::string& name, float width, float height,
                 std::shared_ptr<const Material> material = nullptr);
// The union of the world boxes of every renderer under the node, begun from an empty box at
// the origin.
Bounds FindBoundingBox(Node* model);
// An empty node named "BoundingBox" (under the model, or under parentTM).
Node* MakeBoundingBoxLine(Node* model);
Node* MakeBoundingBoxLine(const Bounds& bound, Transform* parentTM);
// x outermost, then y, then z, each from the minus side to the plus side; around the box's
// centre, or around the origin when not `includePosition`.
std::array<Vector3, 8> GetCorners(const Bounds& bounds, bool includePosition = true);
// The box around the eight corners carried into (or out of) the node's space, begun from the
// carried centre.
Bounds TransformBounds(const Transform& self, const Bounds& bounds);
Bounds InverseTransformBounds(const Transform& self, const Bounds& bounds);
// A node named "Text Mesh" at the world position showing the text.
Node* MakeTextMesh(const std::string& text, Vector3 position, Color color);

} // namespace Kavro::KUtil
