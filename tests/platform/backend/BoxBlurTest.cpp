// The CPU blur behind blur panels: box widths that approximate a gaussian, and what the blur
// does to flat areas, edges and single bright pixels.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/sdl/BoxBlur.h"

using namespace Kavro;

namespace {

std::vector<std::uint8_t> Grey(int w, int h, std::uint8_t v) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < w * h; ++i)
        px.insert(px.end(), {v, v, v, 255});
    return px;
}

int Red(const std::vector<std::uint8_t>& px, int w, int x, int y) {
    return px[static_cast<std::size_t>((y * w + x) * 4)];
}

TEST(BoxBlurTest, ThreeBoxesHaveTheVarianceOfTheGaussian) {
    for (float sigma : {1.0f, 2.5f, 5.0f, 12.0f, 40.0f}) {
        auto boxes = BoxBlur::BoxesForGauss(sigma);
        double variance = 0;
        for (int w : boxes) {
            EXPECT_EQ(w % 2, 1) << "odd widths keep the blur centred";
            variance += (static_cast<double>(w) * w - 1) / 12.0;
        }
        EXPECT_NEAR(std::sqrt(variance), sigma, 0.2 * sigma + 0.3) << "sigma " << sigma;
    }
    EXPECT_EQ(BoxBlur::BoxesForGauss(0), (std::array<int, 3>{1, 1, 1}));
}

TEST(BoxBlurTest, FlatAreasStayFlatAndTinyRadiiChangeNothing) {
    auto flat = Grey(17, 9, 77);
    auto before = flat;
    BoxBlur::Apply(flat, 17, 9, 6);
    EXPECT_EQ(flat, before) << "repeated edges add nothing new";

    auto dot = Grey(9, 9, 0);
    dot[(4 * 9 + 4) * 4] = 255;
    auto dotBefore = dot;
    BoxBlur::Apply(dot, 9, 9, 0.3f);
    EXPECT_EQ(dot, dotBefore);

    std::vector<std::uint8_t> tooShort(10, 1);
    BoxBlur::Apply(tooShort, 9, 9, 5); // a buffer smaller than the picture is left alone
    EXPECT_EQ(tooShort, std::vector<std::uint8_t>(10, 1));
    std::vector<std::uint8_t> empty;
    BoxBlur::Apply(empty, 0, 0, 5);
}

TEST(BoxBlurTest, ABrightPixelSpreadsSymmetricallyKeepingItsLight) {
    const int n = 41;
    auto px = Grey(n, n, 0);
    px[static_cast<std::size_t>((20 * n + 20) * 4)] = 255;
    auto small = px, large = px;
    BoxBlur::Apply(small, n, n, 2);
    BoxBlur::Apply(large, n, n, 5);
    for (int d = 1; d < 10; ++d) {
        EXPECT_EQ(Red(small, n, 20 - d, 20), Red(small, n, 20 + d, 20));
        EXPECT_EQ(Red(small, n, 20, 20 - d), Red(small, n, 20, 20 + d));
        EXPECT_NEAR(Red(small, n, 20 + d, 20), Red(small, n, 20, 20 + d), 1) << "rows and columns alike";
        EXPECT_LE(Red(small, n, 20 + d, 20), Red(small, n, 20 + d - 1, 20)) << "falls off from the centre";
    }
    EXPECT_GT(Red(small, n, 20, 20), Red(large, n, 20, 20)) << "a larger radius spreads further";
    // Rounded integer sums lose a little light, never much, and the alpha stays opaque.
    long total = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            total += Red(small, n, x, y);
    EXPECT_NEAR(total, 255, 60);
    EXPECT_EQ(small[3], 255);
}

TEST(BoxBlurTest, AnEdgeBecomesAMonotonicRamp) {
    const int w = 60, h = 3;
    auto px = Grey(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            px[static_cast<std::size_t>((y * w + x) * 4)] = 200;
    BoxBlur::Apply(px, w, h, 4);
    EXPECT_EQ(Red(px, w, 0, 1), 0);
    EXPECT_EQ(Red(px, w, w - 1, 1), 200);
    for (int x = 1; x < w; ++x)
        EXPECT_GE(Red(px, w, x, 1), Red(px, w, x - 1, 1));
    EXPECT_GT(Red(px, w, w / 2 - 3, 1), 0);
    EXPECT_LT(Red(px, w, w / 2 + 2, 1), 200);
}

} // namespace
