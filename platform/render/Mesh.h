// A triangle mesh in local units: positions, texture coordinates, normals, the triangles as
// index triples, and the local bounds (set by RecalculateBounds).
#pragma once

#include <memory>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Vector.h"
#include "platform/render/Texture.h"

namespace Kavro {

struct Mesh {
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;
    std::vector<Vector3> normals;
    std::vector<int> triangles;
    Bounds bounds;

    // The box around every vertex (an empty box at the origin without vertices).
    void RecalculateBounds();
};

// How a mesh is drawn: a texture (none: plain colour) times a colour.
struct Material {
    std::shared_ptr<const Texture> texture;
    Color color = Color::White();
};

} // namespace Kavro
