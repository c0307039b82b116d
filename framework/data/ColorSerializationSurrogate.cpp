/*
 * Channels pass through as floats without scaling or clamping, so values outside 0 to 1 survive a
 * round trip, and Build finds each by the name and kind Store gave it.
 */
#include "framework/data/ColorSerializationSurrogate.h"

namespace Kavro {

void ColorSerializationSurrogate::Store(const Color& value, KSerializationInfo& info) const {
    info.AddValue<float>("r", value.r);
    info.AddValue<float>("g", value.g);
    info.AddValue<float>("b", value.b);
    info.AddValue<float>("a", value.a);
}

Color ColorSerializationSurrogate::Build(const KSerializationInfo& info) const {
    Color value;
    value.r = info.GetValue<float>("r");
    value.g = info.GetValue<float>("g");
    value.b = info.GetValue<float>("b");
    value.a = info.GetValue<float>("a");
    return value;
}

} // namespace Kavro
