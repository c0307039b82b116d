// Stores a vector of two floats (Vector2) as the members "x", "y", in this order (32-bit floats).
#pragma once

#include "framework/data/ISerializationSurrogate.h"
#include "platform/math/Vector.h"

namespace Kavro {

class Vector2SerializationSurrogate final : public KSerializationSurrogate<Vector2> {
public:
    static constexpr std::string_view StoredName = "Kavro.Vector2";
    std::string_view TypeName() const override { return StoredName; }

protected:
    void Store(const Vector2& value, KSerializationInfo& info) const override;
    Vector2 Build(const KSerializationInfo& info) const override;
};

} // namespace Kavro
