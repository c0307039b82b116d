// Names of the 32 node layers: layer 0 is "Default"; the others are named by the program
// (SetLayerName) and unnamed until then.
#pragma once

#include <string>
#include <string_view>

namespace Kavro {

class Layers {
public:
    static constexpr int Count = 32;
    // The layer of that name, -1 when none has it.
    static int NameToLayer(std::string_view name);
    // The layer's name, empty when it has none or lies outside 0..31.
    static std::string LayerToName(int layer);
    // False (and nothing changes) outside 0..31.
    static bool SetLayerName(int layer, std::string name);
};

} // namespace Kavro
