// Base of everything drawn in world space through the camera (sprites, particles); drawn
// before the user interface, in ascending sorting order (ties keep hierarchy order).
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Bounds.h"
#include "platform/render/DrawContext.h"

namespace Kavro {

class WorldRenderer : public Component {
public:
    int sortingOrder = 0;
    virtual void Draw(DrawContext& ctx) = 0;
    // The box this renderer covers in the world; false when it draws nothing measurable.
    virtual bool WorldBounds(Bounds& bounds) const {
        (void)bounds;
        return false;
    }
};

} // namespace Kavro
