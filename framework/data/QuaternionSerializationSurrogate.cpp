/*
 * Writes a rotation's four components into a KSerializationInfo under fixed names and rebuilds it
 * from those names, so Store and Build must agree.
 */
#include "framework/data/QuaternionSerializationSurrogate.h"

namespace Kavro {

void QuaternionSerializationSurrogate::Store(const Quaternion& value, KSerializationInfo& info) const {
    info.AddValue<float>("x", value.x);
    info.AddValue<float>("y", value.y);
    info.AddValue<float>("z", value.z);
    info.AddValue<float>("w", value.w);
}

// Components are copied as stored, with no normalisation here.
Quaternion QuaternionSerializationSurrogate::Build(const KSerializationInfo& info) const {
    Quaternion value;
    value.x = info.GetValue<float>("x");
    value.y = info.GetValue<float>("y");
    value.z = info.GetValue<float>("z");
    value.w = info.GetValue<float>("w");
    return value;
}

} // namespace Kavro
