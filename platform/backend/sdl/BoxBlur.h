// A gaussian-looking blur of an RGBA8 picture on the CPU: a separable box blur run three times,
// with box widths chosen so that the result approximates a gaussian whose standard deviation is
// the radius. Integer sums only, so the output is the same on every machine (golden images).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Kavro {

class BoxBlur {
public:
    // The three box widths (odd, at least 1) for a gaussian of `sigma` pixels.
    static std::array<int, 3> BoxesForGauss(float sigma);

    // Blurs `rgba` (width x height pixels, rows top to bottom, tightly packed) in place.
    // Pixels past the edges count as copies of the edge pixels. Nothing happens for a radius
    // below half a pixel or an empty picture.
    static void Apply(std::vector<std::uint8_t>& rgba, int width, int height, float radius);

private:
    // One box pass along rows (`horizontal`) or columns, from `src` into `dst`.
    static void Pass(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int half, bool horizontal);
};

} // namespace Kavro
