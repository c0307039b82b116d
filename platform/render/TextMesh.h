// Text standing in the world: one line (or several, at "\n") centred on the node's position,
// its line height `characterSize` world units (times the node's scale), drawn through the
// camera like a sprite. The alpha groups on its node and above it fade it.
#pragma once

#include <string>

#include "platform/math/Color.h"
#include "platform/render/FontEngine.h"
#include "platform/render/WorldRenderer.h"

namespace Kavro {

class TextMesh : public WorldRenderer {
public:
    std::string text;
    std::string font = kDefaultFont;
    float characterSize = 0.5f;
    Color color = Color::White();

    void Draw(DrawContext& ctx) override;
};

} // namespace Kavro
