/*
 * Saves a two-float vector by component name and rebuilds it from the same names, which Store and
 * Build must keep identical.
 */
#include "framework/data/Vector2SerializationSurrogate.h"

namespace Kavro {

void Vector2SerializationSurrogate::Store(const Vector2& value, KSerializationInfo& info) const {
    info.AddValue<float>("x", value.x);
    info.AddValue<float>("y", value.y);
}

Vector2 Vector2SerializationSurrogate::Build(const KSerializationInfo& info) const {
    Vector2 value;
    value.x = info.GetValue<float>("x");
    value.y = info.GetValue<float>("y");
    return value;
}

} // namespace Kavro
