// Stores a vector of three floats (Vector3) as the members "x", "y", "z", in this order (32-bit floats).
#pragma once

#include "framework/data/ISerializationSurrogate.h"
#include "platform/math/Vector.h"

namespace Kavro {

class Vector3SerializationSurrogate final : public KSerializationSurrogate<Vector3> {
public:
    static constexpr std::string_view StoredName = "Kavro.Vector3";
    std::string_view TypeName() const override { return StoredName; }

protected:
    void Store(const Vector3& value, KSerializationInfo& info) const override;
    Vector3 Build(const KSerializationInfo& info) const override;
};

} // namespace Kavro
