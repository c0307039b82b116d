// A gaussian-looking blur of an RGBA8 picture on the CPU: a separable box blur run three times,
// with box widths chosen so that the result approximates a gaussian whose standard deviation is
// the radius. Large radii blur a picture shrunk by a whole factor and scale it back up
// smoothly, which looks the same at a fraction of the cost. Integer sums only, so the output
// is the same on every machine (golden images).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Kavro {

class BoxBlur {
public:
    // The three box widths (odd, at least 1) for a gaussian of `sigma` pixels.
    static std::array<int, 3> BoxesForGauss(float sigma);
    // How much a picture is shrunk before blurring it with `radius` (1: not at all).
    static int ShrinkFactor(float radius);

    // Blurs `rgba` (width x height pixels, rows top to bottom, tightly packed) in place.
    // Pixels past the edges count as copies of the edge pixels. Nothing happens for a radius
    // below half a pixel or an empty picture.
    static void Apply(std::vector<std::uint8_t>& rgba, int width, int height, float radius);

private:
    // The three box passes at full size.
    static void BlurInPlace(std::vector<std::uint8_t>& rgba, int width, int height, float sigma);
    // One box pass (a window of 2 * half + 1 pixels) along every row, or down every column,
    // from `src` into `dst`.
    static void Rows(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int half);
    static void Columns(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int half);
};

} // namespace Kavro
