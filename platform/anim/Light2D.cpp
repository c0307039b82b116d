/*
 * Draws a glow as one tinted square, twice the radius on a side, through WorldQuad::DrawCentred.
 * The round falloff lives in the alpha of a generated texture, so colour and intensity only change
 * the tint. That texture is built by the first draw that gets past the radius and intensity
 * checks.
 */
#include "platform/anim/Light2D.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/anim/WorldQuad.h"
#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(Light2D, "Kavro.Light2D")
    .Base<WorldRenderer>()
    .Field("color", &Light2D::color)
    .Field("intensity", &Light2D::intensity)
    .Field("radius", &Light2D::radius);

namespace {
// White with alpha falling off smoothly from the centre to the rim; made once, shared by every light.
const std::shared_ptr<const Sprite>& SoftSpot() {
    static const std::shared_ptr<const Sprite> sprite = [] {
        constexpr int n = 64;
        std::vector<std::uint8_t> rgba(n * n * 4);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
                // Squaring softens the rim: half-way out (d = 0.5) alpha is 0.25, stored as 64,
                // and from d = 1 outward, corners included, it is 0.
                float a = (1 - d) * (1 - d);
                std::uint8_t* px = &rgba[static_cast<std::size_t>((y * n + x) * 4)];
                px[0] = px[1] = px[2] = 255;
                px[3] = static_cast<std::uint8_t>(std::lround(a * 255));
            }
        auto texture = std::make_shared<Texture>(n, n, std::move(rgba));
        return std::make_shared<const Sprite>(texture, static_cast<float>(n));
    }();
    return sprite;
}
} // namespace

void Light2D::Draw(DrawContext& ctx) {
    // Written as !(x > 0) so that NaN is turned away along with zero and negative values.
    if (!(radius > 0) || !(intensity > 0)) return;
    Color c = color;
    c.a *= std::min(intensity, 1.0f);
    float d = radius * 2;
    WorldQuad::DrawCentred(ctx, GetNode(), GetTransform().Position(), {d, d}, SoftSpot(), c);
}

} // namespace Kavro
