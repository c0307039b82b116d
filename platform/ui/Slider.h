// A value shown as a bar: `value` between `minValue` and `maxValue` as a fraction of the bar.
// The fraction stretches the fill rectangle from the left edge of its parent (its right
// anchor), and sets the fill amount of the fill image (a filled image over the whole bar,
// cropped cleanly at every length). Either or both may be set. It shows a value; the pointer
// does not drag it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace Kavro {

class Image;
class RectTransform;

class Slider : public Component {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    // The bar; its left anchor is set to 0 and its right anchor follows the value.
    Handle<RectTransform> fillRect;
    // Its fill amount follows the value.
    Handle<Image> fillImage;

    float Value() const { return value_; }
    // Clamped to [minValue, maxValue]; the fill follows at once.
    void SetValue(float value);
    // The value as a fraction 0..1 of the range (0 for an empty range).
    float NormalizedValue() const;

protected:
    void OnCreate() override { UpdateFill(); }

private:
    void UpdateFill();

    float value_ = 0.0f;
};

} // namespace Kavro
