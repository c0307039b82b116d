/*
 * Saves a three-float vector by component name and reads it back by those names; renaming one in
 * Store alone would break Build.
 */
#include "framework/data/Vector3SerializationSurrogate.h"

namespace Kavro {

void Vector3SerializationSurrogate::Store(const Vector3& value, KSerializationInfo& info) const {
    info.AddValue<float>("x", value.x);
    info.AddValue<float>("y", value.y);
    info.AddValue<float>("z", value.z);
}

Vector3 Vector3SerializationSurrogate::Build(const KSerializationInfo& info) const {
    Vector3 value;
    value.x = info.GetValue<float>("x");
    value.y = info.GetValue<float>("y");
    value.z = info.GetValue<float>("z");
    return value;
}

} // namespace Kavro
