// A desktop window's rectangle in screen pixels: left and top edges, right and bottom edges
// (exclusive), as the window functions read and write it.
#pragma once

#include <cstdint>

namespace Kavro {

struct WinRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    bool operator==(const WinRect&) const = default;
};

} // namespace Kavro
