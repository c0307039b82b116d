// Stores a colour of four float channels (Color) as the members "r", "g", "b", "a", in this order (32-bit
// floats).
#pragma once

#include "framework/data/ISerializationSurrogate.h"
#include "platform/math/Color.h"

namespace Kavro {

class ColorSerializationSurrogate final : public KSerializationSurrogate<Color> {
public:
    static constexpr std::string_view StoredName = "Kavro.Color";
    std::string_view TypeName() const override { return StoredName; }

protected:
    void Store(const Color& value, KSerializationInfo& info) const override;
    Color Build(const KSerializationInfo& info) const override;
};

} // namespace Kavro
