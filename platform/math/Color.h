// Colours: Color with float channels 0..1, Color32 with byte channels.
#pragma once

#include <cstdint>

namespace Kavro {

struct Color {
    // The defaults make opaque black, so a colour built from three channels is opaque as well.
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    // Black with alpha 0; Black() has alpha 1, so the two do not compare equal.
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

struct Color32 {
    // Opaque is 255 here, where Color has 1.
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_ = 255)
        : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color32&) const = default;
};

} // namespace Kavro
