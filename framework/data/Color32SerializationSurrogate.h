// Stores a colour of four byte channels (Color32) as the members "r", "g", "b", "a", in this order (bytes).
#pragma once

#include "framework/data/ISerializationSurrogate.h"
#include "platform/math/Color.h"

namespace Kavro {

class Color32SerializationSurrogate final : public KSerializationSurrogate<Color32> {
public:
    static constexpr std::string_view StoredName = "Kavro.Color32";
    std::string_view TypeName() const override { return StoredName; }

protected:
    void Store(const Color32& value, KSerializationInfo& info) const override;
    Color32 Build(const KSerializationInfo& info) const override;
};

} // namespace Kavro
