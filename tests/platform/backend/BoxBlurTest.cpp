// The CPU blur behind blur panels: box widths that approximate a gaussian, and what the blur
// does to flat areas, edges and single bright pixels.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/sdl/BoxBlur.h"

using namespace Kavro;

namespace {

// Four bytes a pixel, row after row, with the alpha at 255.
std::vector<std::uint8_t> Grey(int w, int h, std::uint8_t v) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < w * h; ++i)
        px.insert(px.end(), {v, v, v, 255});
    return px;
}

int Red(const std::vector<std::uint8_t>& px, int w, int x, int y) {
    // Red is the first of a pixel's four bytes: in a picture 9 wide, pixel (4, 4) starts at byte
    // (4 * 9 + 4) * 4 = 160.
    return px[static_cast<std::size_t>((y * w + x) * 4)];
}

TEST(BoxBlurTest, ThreeBoxesHaveTheVarianceOfTheGaussian) {
    for (float sigma : {1.0f, 2.5f, 5.0f, 12.0f, 40.0f}) {
        auto boxes = BoxBlur::BoxesForGauss(sigma);
        double variance = 0;
        for (int w : boxes) {
            EXPECT_EQ(w % 2, 1) << "odd widths keep the blur centred";
            // A box of w equal weights has the variance (w * w - 1) / 12, and blurs applied in
            // turn add their variances. Widths 3, 3, 3 give 3 * 8 / 12 = 2, a sigma of about 1.41.
            variance += (static_cast<double>(w) * w - 1) / 12.0;
        }
        // Odd whole widths cannot hit every sigma, so the tolerance grows with it: 0.5 at sigma 1,
        // 8.3 at sigma 40.
        EXPECT_NEAR(std::sqrt(variance), sigma, 0.2 * sigma + 0.3) << "sigma " << sigma;
    }
    // A box one pixel wide copies its input, so sigma 0 means no blur.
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

    // A 9 x 9 picture needs 324 bytes; this buffer has 10.
    std::vector<std::uint8_t> tooShort(10, 1);
    BoxBlur::Apply(tooShort, 9, 9, 5); // a buffer smaller than the picture is left alone
    EXPECT_EQ(tooShort, std::vector<std::uint8_t>(10, 1));
    std::vector<std::uint8_t> empty;
    // Nothing to compare here: the call only has to return for a picture without pixels.
    BoxBlur::Apply(empty, 0, 0, 5);
}

TEST(BoxBlurTest, ABrightPixelSpreadsSymmetricallyKeepingItsLight) {
    const int n = 41;
    auto px = Grey(n, n, 0);
    // Only red is lit, at the exact centre, with 20 pixels on each side.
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
    // The whole picture held 255 in red, so the sum may lie between 195 and 315.
    EXPECT_NEAR(total, 255, 60);
    EXPECT_EQ(small[3], 255);
}

TEST(BoxBlurTest, AnEdgeBecomesTheGaussiansRampAtEveryRadius) {
    // Small radii blur at full size, larger ones through a shrunk copy: both follow the
    // gaussian's cumulative curve across an edge, within a few levels.
    const int w = 400, h = 6, edge = 200;
    for (float radius : {1.5f, 4.0f, 12.0f, 30.0f}) {
        SCOPED_TRACE(testing::Message()
                     << "radius " << radius << ", shrunk by " << BoxBlur::ShrinkFactor(radius));
        auto px = Grey(w, h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = edge; x < w; ++x)
                px[static_cast<std::size_t>((y * w + x) * 4)] = 200;
        BoxBlur::Apply(px, w, h, radius);
        int previous = 0;
        for (int x = 0; x < w; ++x) {
            int v = Red(px, w, x, h / 2);
            // Half of erfc(-z / sqrt(2)) is the gaussian's cumulative curve, with the radius as
            // its sigma. The 0.5 measures from pixel centres, as the edge lies between x 199 and
            // 200: at radius 4 these expect about 90 and 110.
            double expected = 200 * 0.5 * std::erfc(-((x + 0.5 - edge) / radius) / std::sqrt(2.0));
            EXPECT_NEAR(v, expected, 7) << "x " << x;
            // The ramp may never step back down, which an uneven enlargement of the shrunk copy
            // would show.
            EXPECT_GE(v, previous) << "x " << x;
            EXPECT_EQ(Red(px, w, x, 0), v) << "every row alike";
            previous = v;
        }
        // Column 0 is 200 pixels from the edge, more than six times even the largest radius.
        EXPECT_EQ(Red(px, w, 0, 0), 0) << "far from the edge nothing changes";
        EXPECT_EQ(Red(px, w, w - 1, 0), 200);
        // 97 and 41 are primes, so shrinking by any whole factor from 2 to 40 leaves a remainder
        // on both sides.
        auto flat = Grey(97, 41, 131);
        BoxBlur::Apply(flat, 97, 41, radius);
        EXPECT_EQ(flat, Grey(97, 41, 131)) << "flat areas stay flat, shrunk or not";
    }
}

} // namespace
