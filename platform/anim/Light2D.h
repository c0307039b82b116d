// A glow for effects: a soft round spot of light centred on the node (a radial fade from its
// colour to nothing), or nothing at zero radius or intensity. Effects enable and disable it.
#pragma once

#include "platform/math/Color.h"
#include "platform/render/WorldRenderer.h"

namespace Kavro {

class Light2D : public WorldRenderer {
public:
    Color color = Color::White();
    // Multiplies the spot's alpha (clamped to 1).
    float intensity = 1.0f;
    // World units from the centre to where the light has faded out.
    float radius = 1.0f;

    void Draw(DrawContext& ctx) override;
};

} // namespace Kavro
