#include "platform/backend/sdl/BoxBlur.h"

#include <algorithm>
#include <cmath>

namespace Kavro {

namespace {

// Rounded quotients of window sums by the window's pixel count, by a multiplication and a
// shift instead of a division: exact for windows of up to MaxWindow pixels (sums stay below
// 256 times the count), the same on every machine, and much cheaper.
constexpr int MaxWindow = 255;
// The most a picture is shrunk before blurring; larger radii widen the boxes instead.
constexpr int MaxShrink = 32;

struct Quotient {
    std::uint32_t factor, half;
    explicit Quotient(int count)
        : factor(static_cast<std::uint32_t>(((1u << 24) + static_cast<std::uint32_t>(count) - 1) /
                                            static_cast<std::uint32_t>(count))),
          half(static_cast<std::uint32_t>(count) / 2) {}
    std::uint8_t operator()(std::uint32_t sum) const {
        return static_cast<std::uint8_t>(((sum + half) * factor) >> 24);
    }
};

// Shrinks by `k`: each small pixel is the mean of its k x k block (blocks at the edges are cut).
std::vector<std::uint8_t> Shrink(const std::vector<std::uint8_t>& src, int w, int h, int k, int sw, int sh) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(sw) * sh * 4);
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(w) * 4);
    for (int sy = 0; sy < sh; ++sy) {
        int y0 = sy * k, y1 = std::min(h, y0 + k);
        // Sums down each column of the block row, then across each block.
        std::fill(columns.begin(), columns.end(), 0);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* row = src.data() + static_cast<std::size_t>(y) * w * 4;
            for (std::size_t i = 0; i < columns.size(); ++i)
                columns[i] += row[i];
        }
        for (int sx = 0; sx < sw; ++sx) {
            int x0 = sx * k, x1 = std::min(w, x0 + k);
            std::uint32_t count = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
            for (int c = 0; c < 4; ++c) {
                std::uint32_t sum = 0;
                for (int x = x0; x < x1; ++x)
                    sum += columns[static_cast<std::size_t>(x) * 4 + c];
                out[(static_cast<std::size_t>(sy) * sw + sx) * 4 + c] =
                    static_cast<std::uint8_t>((sum + count / 2) / count);
            }
        }
    }
    return out;
}

// Where output pixel `i` samples a picture shrunk by `k`: the lower source index and the
// weight of the next one, in 1/256.
struct Tap {
    int i0, i1, weight;
};

std::vector<Tap> Taps(int length, int k, int smallLength) {
    std::vector<Tap> taps(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        // Centre of output pixel i in small pixels, minus half a pixel, in 1/256.
        int pos = ((2 * i + 1) * 128) / k - 128;
        int i0 = pos >= 0 ? pos / 256 : -1;
        int weight = pos - i0 * 256;
        taps[static_cast<std::size_t>(i)] = {std::clamp(i0, 0, smallLength - 1),
                                             std::clamp(i0 + 1, 0, smallLength - 1), weight};
    }
    return taps;
}

// Scales a shrunk picture back up with bilinear sampling: the shrunk rows are widened once
// each, then every output row mixes the two widened rows around it.
void Grow(const std::vector<std::uint8_t>& small, int sw, int sh, int k, std::vector<std::uint8_t>& out,
          int w, int h) {
    std::vector<Tap> xs = Taps(w, k, sw), ys = Taps(h, k, sh);
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    // Widened rows in 1/256 units.
    std::vector<std::uint16_t> wide(static_cast<std::size_t>(sh) * stride);
    for (int y = 0; y < sh; ++y) {
        const std::uint8_t* row = small.data() + static_cast<std::size_t>(y) * sw * 4;
        std::uint16_t* dst = wide.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            const Tap& t = xs[static_cast<std::size_t>(x)];
            for (int c = 0; c < 4; ++c)
                dst[x * 4 + c] = static_cast<std::uint16_t>(row[t.i0 * 4 + c] * (256 - t.weight) +
                                                            row[t.i1 * 4 + c] * t.weight);
        }
    }
    for (int y = 0; y < h; ++y) {
        const Tap& t = ys[static_cast<std::size_t>(y)];
        const std::uint16_t* a = wide.data() + static_cast<std::size_t>(t.i0) * stride;
        const std::uint16_t* b = wide.data() + static_cast<std::size_t>(t.i1) * stride;
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * stride;
        const std::uint32_t wa = 256u - static_cast<std::uint32_t>(t.weight),
                            wb = static_cast<std::uint32_t>(t.weight);
        for (std::size_t i = 0; i < stride; ++i)
            dst[i] = static_cast<std::uint8_t>((a[i] * wa + b[i] * wb + 32768u) >> 16);
    }
}

} // namespace

std::array<int, 3> BoxBlur::BoxesForGauss(float sigma) {
    constexpr int n = 3;
    if (!(sigma > 0)) return {1, 1, 1};
    // n boxes of width w have variance n * (w^2 - 1) / 12; mix two odd widths to hit sigma^2.
    double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    lower = std::max(lower, 1);
    int upper = lower + 2;
    double mIdeal =
        (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    int m = std::clamp(static_cast<int>(std::lround(mIdeal)), 0, n);
    std::array<int, 3> sizes{};
    for (int i = 0; i < n; ++i)
        sizes[i] = i < m ? lower : upper;
    return sizes;
}

int BoxBlur::ShrinkFactor(float radius) {
    // The shrunk picture keeps one and a half of its pixels per radius: a blur that wide has no
    // detail finer than that left, and scaling it back up smoothly loses nothing visible.
    return std::clamp(static_cast<int>(radius / 1.5f), 1, MaxShrink);
}

void BoxBlur::Rows(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int half) {
    const Quotient quotient(2 * half + 1);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = src + static_cast<std::size_t>(y) * width * 4;
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * width * 4;
        auto px = [&](int x) { return in + static_cast<std::ptrdiff_t>(std::clamp(x, 0, width - 1)) * 4; };
        // A running sum over the window [x - half, x + half], edge pixels repeated.
        std::uint32_t sum[4] = {0, 0, 0, 0};
        for (int k = -half; k <= half; ++k)
            for (int c = 0; c < 4; ++c)
                sum[c] += px(k)[c];
        auto step = [&](int x, const std::uint8_t* enter, const std::uint8_t* leave) {
            for (int c = 0; c < 4; ++c) {
                out[x * 4 + c] = quotient(sum[c]);
                sum[c] += static_cast<std::uint32_t>(enter[c]) - leave[c];
            }
        };
        // Only the ends need their indices kept inside the row.
        int x = 0;
        for (; x < width && (x - half < 0 || x + half + 1 >= width); ++x)
            step(x, px(x + half + 1), px(x - half));
        for (; x + half + 1 < width; ++x)
            step(x, in + (x + half + 1) * 4, in + (x - half) * 4);
        for (; x < width; ++x)
            step(x, px(x + half + 1), px(x - half));
    }
}

void BoxBlur::Columns(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int half) {
    // Row by row, with one running sum per column and channel, so memory is read in order.
    const Quotient quotient(2 * half + 1);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    auto row = [&](int y) { return src + static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * stride; };
    std::vector<std::uint32_t> sum(stride, 0);
    for (int k = -half; k <= half; ++k) {
        const std::uint8_t* r = row(k);
        for (std::size_t i = 0; i < stride; ++i)
            sum[i] += r[i];
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * stride;
        const std::uint8_t* enter = row(y + half + 1);
        const std::uint8_t* leave = row(y - half);
        for (std::size_t i = 0; i < stride; ++i)
            out[i] = quotient(sum[i]);
        for (std::size_t i = 0; i < stride; ++i)
            sum[i] += static_cast<std::uint32_t>(enter[i]) - leave[i];
    }
}

void BoxBlur::BlurInPlace(std::vector<std::uint8_t>& rgba, int width, int height, float sigma) {
    std::vector<std::uint8_t> scratch(rgba.size());
    for (int box : BoxesForGauss(sigma)) {
        int half = std::min(box, MaxWindow) / 2;
        if (half == 0) continue;
        Rows(rgba.data(), scratch.data(), width, height, half);
        Columns(scratch.data(), rgba.data(), width, height, half);
    }
}

void BoxBlur::Apply(std::vector<std::uint8_t>& rgba, int width, int height, float radius) {
    if (width <= 0 || height <= 0 || !(radius >= 0.5f)) return;
    if (rgba.size() < static_cast<std::size_t>(width) * height * 4) return;
    int k = ShrinkFactor(radius);
    if (k == 1) {
        BlurInPlace(rgba, width, height, radius);
        return;
    }
    int sw = (width + k - 1) / k, sh = (height + k - 1) / k;
    std::vector<std::uint8_t> small = Shrink(rgba, width, height, k, sw, sh);
    // Shrinking already averaged k x k blocks (variance (k^2 - 1) / 12 source pixels each way).
    float variance = radius * radius - static_cast<float>(k * k - 1) / 12.0f;
    float sigma = std::sqrt(std::max(variance, 0.25f)) / static_cast<float>(k);
    BlurInPlace(small, sw, sh, sigma);
    Grow(small, sw, sh, k, rgba, width, height);
}

} // namespace Kavro
