/*
 * Checks the text parsing helpers: picking one number out of a spaced string, reading a vector
 * from separated text, and finding enum members by name. The tests share no state. Output
 * variables start at values that no parse would give, so a result left untouched can be told from
 * one set to zero.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/util/KLogger.h"
#include "framework/util/KUtilParse.h"

namespace Kavro {
namespace {

TEST(KUtilParse, SscanfTakesOnePieceByItsPosition) {
    struct Case {
        int count;
        std::int32_t expected;
    };
    // 10 20 x: piece 2 is 20, piece 3 is not a number, 4 and 0 are no piece at all.
    const std::vector<Case> cases = {{1, 10}, {2, 20}, {3, 0}, {4, -7}, {0, -7}, {-1, -7}};
    for (const Case& c : cases) {
        // A piece that exists but is no number writes 0, while a position outside the text leaves
        // this -7 in place. The call returns true in both cases, so its result does not tell them
        // apart.
        std::int32_t value = -7;
        EXPECT_TRUE(KUtil::Sscanf("10 20 x", c.count, value)) << c.count;
        EXPECT_EQ(value, c.expected) << c.count;

        float f = -7;
        EXPECT_TRUE(KUtil::Sscanf("10 20 x", c.count, f)) << c.count;
        EXPECT_EQ(f, static_cast<float>(c.expected)) << c.count;

        std::int64_t big = -7;
        KUtil::Sscanf("10 20 x", c.count, big);
        EXPECT_EQ(big, c.expected) << c.count;
    }
}

TEST(KUtilParse, SscanfReadsEachNumberKind) {
    std::int32_t i = 0;
    KUtil::Sscanf("a -12 b", 2, i);
    EXPECT_EQ(i, -12);
    KUtil::Sscanf("+8", 1, i);
    EXPECT_EQ(i, 8);
    KUtil::Sscanf("99999999999", 1, i); // does not fit 32 bits
    EXPECT_EQ(i, 0);
    // A fraction is not cut down to 1; it counts as no integer and gives 0.
    KUtil::Sscanf("1.5", 1, i);
    EXPECT_EQ(i, 0);

    float f = 0;
    KUtil::Sscanf("x 2.75", 2, f);
    EXPECT_FLOAT_EQ(f, 2.75f);
    KUtil::Sscanf("-1e3", 1, f);
    EXPECT_FLOAT_EQ(f, -1000.0f);

    std::int64_t big = 0;
    KUtil::Sscanf("0 9007199254740993", 2, big);
    // This is 2^53 + 1, which a double cannot hold, so parsing by way of floating point would end
    // in 2 instead of 3.
    EXPECT_EQ(big, 9007199254740993LL);
}

// Single spaces separate pieces, so two spaces make an empty piece.
TEST(KUtilParse, SscanfSplitsAtEverySpace) {
    std::int32_t value = -1;
    KUtil::Sscanf("1  3", 2, value);
    EXPECT_EQ(value, 0);
    KUtil::Sscanf("1  3", 3, value);
    EXPECT_EQ(value, 3);
}

TEST(KUtilParse, TryParseReadsThreeNumbers) {
    Vector3 v{9, 9, 9};
    EXPECT_FALSE(KUtil::TryParse("1,2", v, ','));
    EXPECT_EQ(v, (Vector3{9, 9, 9}));
    // Pieces after the third are ignored, whereas fewer than three fail and leave the vector as it
    // was.
    EXPECT_TRUE(KUtil::TryParse("1,2,3,4", v, ','));
    EXPECT_EQ(v, (Vector3{1, 2, 3}));
    EXPECT_TRUE(KUtil::TryParse("0.5 x -2", v, ' '));
    EXPECT_EQ(v, (Vector3{0.5f, 0, -2}));
    // Two separators make three empty pieces, and each reads as 0.
    EXPECT_TRUE(KUtil::TryParse(",,", v, ','));
    EXPECT_EQ(v, (Vector3{0, 0, 0}));
    EXPECT_FALSE(KUtil::TryParse("", v, ','));
}

TEST(KUtilParse, ParseEnumFindsMembersByName) {
    EXPECT_EQ(KUtil::ParseEnum("CYAN", eLogColor::RED), eLogColor::CYAN);
    EXPECT_EQ(KUtil::ParseEnum("", eLogColor::RED), eLogColor::RED);
    EXPECT_EQ(KUtil::ParseEnum("PURPLE", eLogColor::GRAY), eLogColor::GRAY);
    EXPECT_EQ(KUtil::ParseEnum("cyan", eLogColor::GRAY), eLogColor::GRAY); // names match exactly

    const TypeInfo* type = TypeRegistry::Find<eLogColor>();
    ASSERT_NE(type, nullptr);
    // Without a fallback argument the result is optional: the member's number, or nothing for an
    // unknown name or a null type.
    EXPECT_EQ(KUtil::ParseEnum(type, "GREEN"), 5);
    EXPECT_EQ(KUtil::ParseEnum(type, "PURPLE"), std::nullopt);
    EXPECT_EQ(KUtil::ParseEnum(nullptr, "GREEN"), std::nullopt);
}

} // namespace
} // namespace Kavro
