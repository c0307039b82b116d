// Draws a mesh at its node's placement in the world, through the camera, with a material.
#pragma once

#include <memory>

#include "platform/render/Mesh.h"
#include "platform/render/WorldRenderer.h"

namespace Kavro {

class MeshRenderer : public WorldRenderer {
public:
    std::shared_ptr<const Mesh> mesh;
    std::shared_ptr<const Material> material;

    void Draw(DrawContext& ctx) override;
    bool WorldBounds(Bounds& bounds) const override;
};

} // namespace Kavro
