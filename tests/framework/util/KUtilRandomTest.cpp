/*
 * Tests the random helpers, which draw from two separate generators: shuffling a std::vector uses
 * KUtil::random(), while the span and array shuffles and the RandomRange family use the engine's.
 * The fixture owns an engine with a fixed seed, and the tests reseed it to replay the same draws
 * and compute the expected result from them. The vector shuffle is judged by counting outcomes
 * over many runs instead. The last test leaves the fixture out to show that the helpers also work
 * with no engine.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/util/KUtilRandom.h"
#include "platform/core/Engine.h"

namespace Kavro {
namespace {

// The engine's generator with a fixed seed, and a way to tell whether something drew from it.
class KUtilRandomTest : public ::testing::Test {
protected:
    // Runs before each test, so engine draws repeat from run to run. It does not seed
    // KUtil::random().
    void SetUp() override { engine.Random().SetSeed(1234); }

    // Whether `action` drew from the engine's generator: the next value after it is compared
    // with the next value of the same seed without it.
    bool DrawsFromEngine(const std::function<void()>& action) {
        // Reseeds the fixture's engine, so a test that needs a particular sequence has to set its
        // own seed after calling this.
        engine.Random().SetSeed(99);
        action();
        float after = engine.Random().Value();
        engine.Random().SetSeed(99);
        // If the action drew nothing, both values are the first of seed 99 and equal; a draw moves
        // the sequence on and they differ.
        return after != engine.Random().Value();
    }

    Engine engine;
};

TEST_F(KUtilRandomTest, ListShuffleOfFewerThanTwoElementsDrawsNothing) {
    // A copy of the whole generator state; comparing it later shows a single draw, which looking
    // at the list could not.
    const std::mt19937 before = KUtil::random();
    std::vector<int> empty;
    std::vector<std::string> one{"only"};
    KUtil::Shuffle(empty);
    KUtil::Shuffle(one);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(one, std::vector<std::string>{"only"});
    EXPECT_TRUE(KUtil::random() == before);
}

TEST_F(KUtilRandomTest, ListShuffleUsesItsOwnGeneratorNotTheEngines) {
    std::vector<int> list(10);
    std::iota(list.begin(), list.end(), 0);
    const std::mt19937 before = KUtil::random();
    // A bare vector picks the list overload; wrapping it in std::span, as further down, picks the
    // one that uses the engine.
    EXPECT_FALSE(DrawsFromEngine([&] { KUtil::Shuffle(list); }));
    EXPECT_FALSE(KUtil::random() == before);
}

TEST_F(KUtilRandomTest, ListShuffleKeepsTheElements) {
    std::vector<std::string> list{"apple", "grape", "peach", "melon", "lemon", "berry"};
    // Sorting both copies compares the contents without regard to order, so a lost or doubled
    // element shows up.
    std::vector<std::string> sorted = list;
    KUtil::Shuffle(list);
    std::sort(list.begin(), list.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(list, sorted);
}

TEST_F(KUtilRandomTest, ListShuffleSwapsTwoElementsAboutHalfTheTime) {
    int swapped = 0;
    // Swapping with probability one half gives 2000 on average with a standard deviation of about
    // 32, so the margin of 400 is more than twelve deviations. The bounds are this wide because
    // the fixture's seed does not govern this shuffle.
    const int runs = 4000;
    for (int i = 0; i < runs; ++i) {
        std::vector<int> two{1, 2};
        KUtil::Shuffle(two);
        if (two[0] == 2) ++swapped;
    }
    // Far outside these bounds only with a probability below one in a billion.
    EXPECT_GT(swapped, runs / 2 - 400);
    EXPECT_LT(swapped, runs / 2 + 400);
}

TEST_F(KUtilRandomTest, ListShuffleReachesEveryOrderOfThree) {
    std::map<std::vector<int>, int> seen;
    const int runs = 6000;
    for (int i = 0; i < runs; ++i) {
        std::vector<int> three{1, 2, 3};
        KUtil::Shuffle(three);
        ++seen[three];
    }
    // Checked before the counts: an order that never came up has no entry in the map, so the loop
    // below would not notice it.
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen) {
        // Each of the six orders is due 1000 times with a standard deviation of about 29, so 300
        // is some ten deviations.
        EXPECT_GT(count, runs / 6 - 300) << order[0] << order[1] << order[2];
        EXPECT_LT(count, runs / 6 + 300) << order[0] << order[1] << order[2];
    }
}

TEST_F(KUtilRandomTest, ArrayShuffleOfAnEmptyArrayDoesNothing) {
    std::vector<int> empty;
    EXPECT_FALSE(DrawsFromEngine([&] { KUtil::Shuffle(std::span<int>(empty)); }));
    std::array<int, 0> none{};
    // An array of size zero must be accepted as well, not just an empty span.
    EXPECT_NO_THROW(KUtil::Shuffle(none));
}

TEST_F(KUtilRandomTest, ArrayShuffleKeepsTheElementsAndUsesTheEngine) {
    std::array<int, 8> values{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(DrawsFromEngine([&] { KUtil::Shuffle(values); }));
    std::array<int, 8> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}));

    int plain[3] = {7, 8, 9};
    KUtil::Shuffle(plain);
    std::sort(std::begin(plain), std::end(plain));
    // Packs the sorted values into one number, 7 + 80 + 900 = 987, so a single check covers all
    // three places.
    EXPECT_EQ(plain[0] + plain[1] * 10 + plain[2] * 100, 987);
}

TEST_F(KUtilRandomTest, ArrayShuffleTouchesOnlyTheFirstArrayLenElements) {
    // Repeated because a single shuffle could reach past the third element and still happen to
    // leave these values in place.
    for (int run = 0; run < 200; ++run) {
        std::vector<int> values{0, 1, 2, 3, 4, 5};
        // The 3 limits which elements may move; the 10 is larger than the array and must not widen
        // that.
        KUtil::Shuffle(std::span<int>(values), 3, 10);
        EXPECT_EQ(values[3], 3);
        EXPECT_EQ(values[4], 4);
        EXPECT_EQ(values[5], 5);
    }
}

TEST_F(KUtilRandomTest, ArrayShuffleWithCountOneOrLessExchangesNothing) {
    std::vector<int> values{1, 2, 3};
    // Nothing can be exchanged, so the call must also leave the engine's sequence where it was.
    EXPECT_FALSE(DrawsFromEngine([&] { KUtil::Shuffle(std::span<int>(values), 1); }));
    EXPECT_FALSE(DrawsFromEngine([&] { KUtil::Shuffle(std::span<int>(values), 0); }));
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
}

TEST_F(KUtilRandomTest, ArrayShuffleRefusesALengthBeyondTheArray) {
    std::vector<int> values{1, 2, 3};
    EXPECT_THROW(KUtil::Shuffle(std::span<int>(values), 4, 6), std::out_of_range);
    std::vector<int> empty;
    // Here the length 0 fits the array, yet the call throws; only the form without numbers accepts
    // an empty span.
    EXPECT_THROW(KUtil::Shuffle(std::span<int>(empty), 0, 4), std::out_of_range);
    // The refusal comes before the first exchange, so the order is intact.
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
}

TEST_F(KUtilRandomTest, EqualBoundsGiveTheBoundWithoutDrawing) {
    // The upper bound of the int form is exclusive, so 3 to 3 holds no value at all; the bound
    // itself is the agreed answer.
    EXPECT_FALSE(DrawsFromEngine([] { EXPECT_EQ(KUtil::RandomRange(3, 3), 3); }));
    EXPECT_FALSE(DrawsFromEngine([] { EXPECT_EQ(KUtil::RandomRange(2.5f, 2.5f), 2.5f); }));
    // The counterpart to the checks above: an ordinary range has to be noticed as a draw.
    EXPECT_TRUE(DrawsFromEngine([] { KUtil::RandomRange(0, 5); }));
}

TEST_F(KUtilRandomTest, RangesStayInsideTheirBounds) {
    std::array<int, 5> hits{};
    for (int i = 0; i < 2000; ++i) {
        int v = KUtil::RandomRange(0, 5);
        ASSERT_GE(v, 0);
        // The int form excludes its upper bound, while the float forms below may return theirs.
        ASSERT_LT(v, 5);
        ++hits[static_cast<std::size_t>(v)];
        float f = KUtil::RandomRange(-2.0f, 3.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 3.0f);
        float unit = KUtil::RandomRange();
        ASSERT_GE(unit, 0.0f);
        ASSERT_LE(unit, 1.0f);
    }
    // Each value is due about 400 times in 2000 draws, so a zero means that part of the range
    // cannot be reached.
    for (int count : hits)
        EXPECT_GT(count, 0);
}

TEST_F(KUtilRandomTest, RatesOfNothingAndEverything) {
    for (int i = 0; i < 1000; ++i) {
        ASSERT_FALSE(KUtil::RandomRate(0));
        ASSERT_TRUE(KUtil::RandomRate(100));
        // The float literal selects a different overload, which must also never succeed at a rate
        // of zero.
        ASSERT_FALSE(KUtil::RandomRate(0.0f));
    }
    int half = 0;
    for (int i = 0; i < 4000; ++i)
        half += KUtil::RandomRate(50) ? 1 : 0;
    // The rate is in percent: 50 gives about 2000 successes in 4000 tries, and the bounds leave
    // 400 either way.
    EXPECT_GT(half, 1600);
    EXPECT_LT(half, 2400);
}

TEST_F(KUtilRandomTest, RandomValuesFillsEveryElementInOrder) {
    // -1 lies outside the range asked for, so an element that was skipped fails the check.
    std::vector<int> values(6, -1);
    KUtil::RandomValues(values, 10, 13);
    for (int v : values) {
        EXPECT_GE(v, 10);
        EXPECT_LT(v, 13);
    }
    // First to last: the same seed gives the same draws as six RandomRange calls.
    engine.Random().SetSeed(5);
    // The call takes exactly one draw per element, which is why the loop below can replay it from
    // the same seed.
    KUtil::RandomValues(values, 0, 1000);
    engine.Random().SetSeed(5);
    for (int v : values)
        EXPECT_EQ(v, KUtil::RandomRange(0, 1000));
}

TEST_F(KUtilRandomTest, SwapExchangesValues) {
    std::string a = "left", b = "right";
    KUtil::Swap(a, b);
    EXPECT_EQ(a, "right");
    EXPECT_EQ(b, "left");
}

TEST_F(KUtilRandomTest, RandomVectorsDrawTheirAxesInOrder) {
    engine.Random().SetSeed(42);
    // Declarators in one declaration are evaluated left to right, so r1 is certain to be the first
    // draw. As arguments of one call their order would be unspecified.
    float r1 = KUtil::RandomRange(), r2 = KUtil::RandomRange(), r3 = KUtil::RandomRange();

    engine.Random().SetSeed(42);
    // The vector gives full edge lengths centred on the origin: with size 2, draws from 0 to 1 map
    // to -1 to 1.
    Vector3 v = KUtil::RandomVector3(Vector3{2, 4, 6});
    EXPECT_FLOAT_EQ(v.x, 2 * (r1 - 0.5f));
    EXPECT_FLOAT_EQ(v.y, 4 * (r2 - 0.5f));
    EXPECT_FLOAT_EQ(v.z, 6 * (r3 - 0.5f));

    engine.Random().SetSeed(42);
    // The flat form takes two draws, not three, so z uses r2; a draw spent on y would shift it to
    // r3.
    Vector3 xz = KUtil::RandomVectorXZ(2.0f, 8.0f);
    EXPECT_FLOAT_EQ(xz.x, 2 * (r1 - 0.5f));
    EXPECT_EQ(xz.y, 0.0f);
    EXPECT_FLOAT_EQ(xz.z, 8 * (r2 - 0.5f));

    engine.Random().SetSeed(42);
    Vector3 around = KUtil::RandomVectorXZ(Vector3{10, 1, -10}, 2.0f, 8.0f);
    EXPECT_FLOAT_EQ(around.x, 10 + 2 * (r1 - 0.5f));
    // The centre's height is passed through unchanged.
    EXPECT_EQ(around.y, 1.0f);
    EXPECT_FLOAT_EQ(around.z, -10 + 8 * (r2 - 0.5f));
}

TEST_F(KUtilRandomTest, RandomVectorsStayInTheirBoxes) {
    const Vector3 center{5, -5, 1};
    for (int i = 0; i < 500; ++i) {
        Vector3 v = KUtil::RandomRange(center, Vector3{2, 4, 6});
        // Half the edge of 2, since sizes are full extents around the centre.
        ASSERT_LE(std::abs(v.x - center.x), 1.0f);
        ASSERT_LE(std::abs(v.y - center.y), 2.0f);
        ASSERT_LE(std::abs(v.z - center.z), 3.0f);
        Vector3 flat = KUtil::RandomRange(center, 2.0f, 6.0f);
        ASSERT_EQ(flat.y, center.y);
        ASSERT_LE(std::abs(flat.x - center.x), 1.0f);
        ASSERT_LE(std::abs(flat.z - center.z), 3.0f);
        Vector3 same = KUtil::RandomVector3(3.0f);
        ASSERT_LE(std::max({std::abs(same.x), std::abs(same.y), std::abs(same.z)}), 1.5f);
        // The y size of 100 must have no effect in the flat form.
        Vector3 wide = KUtil::RandomVectorXZ(center, Vector3{4, 100, 2});
        ASSERT_EQ(wide.y, center.y);
        ASSERT_LE(std::abs(wide.x - center.x), 2.0f);
        ASSERT_LE(std::abs(wide.z - center.z), 1.0f);
    }
}

TEST_F(KUtilRandomTest, NormalizedFlatVectorsHaveLengthOne) {
    for (int i = 0; i < 200; ++i) {
        Vector3 v = KUtil::RandomVectorXZ(10.0f, true);
        ASSERT_EQ(v.y, 0.0f);
        // Two draws of exactly one half give a zero vector, which has no direction and cannot
        // reach length one.
        if (v.SqrLength() > 0) {
            ASSERT_NEAR(v.Length(), 1.0f, 1e-5f);
        }
    }
}

TEST_F(KUtilRandomTest, BoxPointsAreInTheBoxInWorldCoordinates) {
    Node* node = engine.CreateNode("box");
    Transform& tm = node->GetTransform();
    tm.SetPosition({100, 0, 0});
    // Position, turn and scale are all set so that leaving one out shows. The local centre (0, 1,
    // 0) scales to (0, 2, 0), is unmoved by the yaw and ends at (100, 2, 0) in the world.
    tm.SetLocalEulerAngles({0, 90, 0});
    tm.SetLocalScale({2, 2, 2});
    const Vector3 center{0, 1, 0}, size{1, 2, 4};
    for (int i = 0; i < 300; ++i) {
        // The helper returns a world point; taking it back to local space lets it be compared with
        // the unrotated, unscaled box.
        Vector3 local = tm.InverseTransformPoint(KUtil::RandomRange(tm, center, size));
        // The three sizes differ, so mixed-up axes would leave the box. The 1e-4 absorbs rounding
        // on the way to the world and back.
        ASSERT_LE(std::abs(local.x - center.x), 0.5f + 1e-4f);
        ASSERT_LE(std::abs(local.y - center.y), 1.0f + 1e-4f);
        ASSERT_LE(std::abs(local.z - center.z), 2.0f + 1e-4f);
    }
}

TEST(KUtilRandomWithoutEngine, CallsWorkWithoutARunningEngine) {
    // A plain TEST, since the fixture would bring an engine with it. This stops the test early if
    // one is still current, as the calls below would then prove nothing.
    ASSERT_EQ(Engine::Current(), nullptr);
    int v = KUtil::RandomRange(0, 3);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 3);
    std::vector<int> values{1, 2, 3};
    // The span form, which draws from the engine when there is one, has to find another source
    // here.
    KUtil::Shuffle(std::span<int>(values));
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
}

} // namespace
} // namespace Kavro
