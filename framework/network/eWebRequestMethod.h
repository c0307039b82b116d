// The HTTP methods a REST request names.
#pragma once

#include <cstdint>

namespace Kavro::Network {

enum class eWebRequestMethod : std::int32_t {
    Get = 0,
    Head = 1,
    Post = 2,
    Put = 3,
    Delete = 4,
    Patch = 5,
    Merge = 6,
    Options = 7,
    Max = 8,
};

} // namespace Kavro::Network
