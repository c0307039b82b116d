// Engine-level small helpers: layer-mask tests.
#pragma once

#include <cstdint>

namespace Kavro {

class EngineExtensions {
public:
    // Whether bit (layer mod 32) is set in the layer mask; like a shift count, only the low five
    // bits of the layer count, so negative layers wrap too.
    static bool Contains(std::int32_t mask, std::int32_t layer) {
        return ((static_cast<std::uint32_t>(mask) >> (static_cast<std::uint32_t>(layer) & 31u)) & 1u) != 0;
    }
};

} // namespace Kavro
