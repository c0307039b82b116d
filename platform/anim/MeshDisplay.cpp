/*
 * Hands the sprite and tint to WorldQuad::DrawSprite with the node's local-to-world matrix, so
 * rotation and scale shape the quad as well as position.
 */
#include "platform/anim/MeshDisplay.h"

#include "platform/anim/WorldQuad.h"
#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(MeshDisplay, "Kavro.MeshDisplay")
    .Base<WorldRenderer>()
    .Field("sprite", &MeshDisplay::sprite)
    .Field("color", &MeshDisplay::color);

void MeshDisplay::Draw(DrawContext& ctx) {
    if (!sprite) return;
    WorldQuad::DrawSprite(ctx, GetNode(), GetTransform().LocalToWorldMatrix(), *sprite, color);
}

} // namespace Kavro
