#include "platform/backend/sdl/BoxBlur.h"

#include <algorithm>
#include <cmath>

namespace Kavro {

std::array<int, 3> BoxBlur::BoxesForGauss(float sigma) {
    constexpr int n = 3;
    if (!(sigma > 0)) return {1, 1, 1};
    // n boxes of width w have variance n * (w^2 - 1) / 12; mix two odd widths to hit sigma^2.
    double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    lower = std::max(lower, 1);
    int upper = lower + 2;
    double mIdeal = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    int m = std::clamp(static_cast<int>(std::lround(mIdeal)), 0, n);
    std::array<int, 3> sizes{};
    for (int i = 0; i < n; ++i) sizes[i] = i < m ? lower : upper;
    return sizes;
}

void BoxBlur::Pass(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int half, bool horizontal) {
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const std::ptrdiff_t step = horizontal ? 4 : static_cast<std::ptrdiff_t>(width) * 4;
    const std::ptrdiff_t lineStep = horizontal ? static_cast<std::ptrdiff_t>(width) * 4 : 4;
    const int count = 2 * half + 1;
    for (int line = 0; line < lines; ++line) {
        const std::uint8_t* in = src + line * lineStep;
        std::uint8_t* out = dst + line * lineStep;
        auto at = [&](int i, int c) { return static_cast<int>(in[std::clamp(i, 0, length - 1) * step + c]); };
        for (int c = 0; c < 4; ++c) {
            // A running sum over the window [i - half, i + half], edges repeated.
            int sum = 0;
            for (int k = -half; k <= half; ++k) sum += at(k, c);
            for (int i = 0; i < length; ++i) {
                out[i * step + c] = static_cast<std::uint8_t>((sum + count / 2) / count);
                sum += at(i + half + 1, c) - at(i - half, c);
            }
        }
    }
}

void BoxBlur::Apply(std::vector<std::uint8_t>& rgba, int width, int height, float radius) {
    if (width <= 0 || height <= 0 || !(radius >= 0.5f)) return;
    if (rgba.size() < static_cast<std::size_t>(width) * height * 4) return;
    std::vector<std::uint8_t> scratch(rgba.size());
    for (int box : BoxesForGauss(radius)) {
        int half = (box - 1) / 2;
        if (half == 0) continue;
        Pass(rgba.data(), scratch.data(), width, height, half, true);
        Pass(scratch.data(), rgba.data(), width, height, half, false);
    }
}

} // namespace Kavro
