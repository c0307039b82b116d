/*
 * Clamps a value to its limits and pushes the resulting fraction to the fill's right anchor and
 * the image's fill amount.
 */
#include "platform/ui/Slider.h"

#include <algorithm>

#include "platform/core/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(Slider, "Kavro.Slider")
    .Base<Component>()
    .Field("minValue", &Slider::minValue)
    .Field("maxValue", &Slider::maxValue)
    .Field("fillRect", &Slider::fillRect)
    .Field("fillImage", &Slider::fillImage)
    .Property("value", &Slider::Value, &Slider::SetValue);

void Slider::SetValue(float value) {
    // Ordering the limits keeps std::clamp defined when minValue is above maxValue.
    const float low = std::min(minValue, maxValue), high = std::max(minValue, maxValue);
    value_ = std::clamp(value, low, high);
    UpdateFill();
}

float Slider::NormalizedValue() const {
    const float range = maxValue - minValue;
    if (range == 0.0f) return 0.0f;
    // A reversed range works too: 10 to 0 with value 7.5 gives -2.5 / -10 = 0.25. The clamp covers
    // limits changed after the value was set.
    return std::clamp((value_ - minValue) / range, 0.0f, 1.0f);
}

void Slider::UpdateFill() {
    const float t = NormalizedValue();
    if (RectTransform* fill = fillRect.Get())
        fill->SetAnchors({0.0f, fill->AnchorMin().y}, {t, fill->AnchorMax().y});
    if (Image* image = fillImage.Get()) image->SetFillAmount(t);
}

} // namespace Kavro
