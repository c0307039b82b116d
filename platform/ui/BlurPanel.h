// A panel that blurs what was drawn behind it inside its rectangle (popups stand over a
// blurred screen), then lays its own colour over the blur when that colour is not clear.
// The blur strength is the float "_Radius", in reference pixels.
#pragma once

#include <string_view>

#include "platform/ui/Graphic.h"

namespace Kavro {

class BlurPanel : public Graphic {
public:
    BlurPanel() { color = Color::Clear(); }

    float _Radius = 5.0f;

    float Radius() const { return _Radius; }
    void SetRadius(float radius) { _Radius = radius; }
    // Named float properties of the blur, as scene and game code name them ("_Radius").
    // An unknown name is reported and ignored.
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;

    void Populate(DrawContext& ctx) override;
};

} // namespace Kavro
