/*
 * Store and Build mirror each other: a channel is looked up under the name and in the kind it was
 * added with, so a change to either in one method must be made in both.
 */
#include "framework/data/Color32SerializationSurrogate.h"

namespace Kavro {

void Color32SerializationSurrogate::Store(const Color32& value, KSerializationInfo& info) const {
    info.AddValue<std::uint8_t>("r", value.r);
    info.AddValue<std::uint8_t>("g", value.g);
    info.AddValue<std::uint8_t>("b", value.b);
    info.AddValue<std::uint8_t>("a", value.a);
}

Color32 Color32SerializationSurrogate::Build(const KSerializationInfo& info) const {
    Color32 value;
    value.r = info.GetValue<std::uint8_t>("r");
    value.g = info.GetValue<std::uint8_t>("g");
    value.b = info.GetValue<std::uint8_t>("b");
    value.a = info.GetValue<std::uint8_t>("a");
    return value;
}

} // namespace Kavro
