// Where an asset is stored. Only EngineResources (the resources packed with the application,
// addressed by path) has a store here; every other kind loads nothing.
#pragma once

#include <cstdint>

namespace Kavro {

enum class eAssetType : std::int32_t {
    AddressableAsset = 0,
    EngineResources = 1,
    AssetPack = 2,
    KBinary = 3,
    RawBinary = 4,
    Text = 5,
    Json = 6,
    Xml = 7,
    Max = 8, // the number of kinds, not a kind
};

} // namespace Kavro
