// Stores a rotation (Quaternion) as the members "x", "y", "z", "w", in this order (32-bit floats).
#pragma once

#include "framework/data/ISerializationSurrogate.h"
#include "platform/math/Quaternion.h"

namespace Kavro {

class QuaternionSerializationSurrogate final : public KSerializationSurrogate<Quaternion> {
public:
    static constexpr std::string_view StoredName = "Kavro.Quaternion";
    std::string_view TypeName() const override { return StoredName; }

protected:
    void Store(const Quaternion& value, KSerializationInfo& info) const override;
    Quaternion Build(const KSerializationInfo& info) const override;
};

} // namespace Kavro
