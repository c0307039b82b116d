/*
 * Checks the id counters, string hash, array helpers, frame conversions and colour packing of
 * KUtil. The id counters are state shared by the whole process, so their starting values are
 * checked in a child process and the other id test compares ids only with one it has just drawn.
 * The remaining tests keep their data local and can run in any order. Many of them pin down what
 * happens at the edges: empty arrays, counts outside the array, overflow, NaN and invalid text.
 */
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/util/KUtilIds.h"

namespace Kavro {
namespace {

// The counters start with the process, so this runs in a fresh copy of the test program.
TEST(KUtilIdsDeathTest, CountersOfAFreshRun) {
    // This style runs the program again from its start; a plain fork would copy whatever values
    // the counters had reached.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The argument is added on top of the usual step, so 1002 + 1 + 5000 = 6003. Setting the index
    // to 7 makes the next id 8, while the 32-bit counter goes on to 1003 because it is separate.
    // The exit code carries the result back to the parent.
    EXPECT_EXIT(
        {
            bool ok = KUtil::CreateUniqueId() == 1001 && KUtil::CreateUniqueId() == 1002 &&
                      KUtil::CreateUniqueId(5000) == 6003 && KUtil::CreateUniqueId32() == 1001 &&
                      KUtil::CreateUniqueId32() == 1002 && KUtil::SetUniqueIndex(7) == 7 &&
                      KUtil::CreateUniqueId() == 8 && KUtil::CreateUniqueId32() == 1003;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(KUtilIds, IdsFollowEachOther) {
    std::int64_t first = KUtil::CreateUniqueId();
    EXPECT_EQ(KUtil::CreateUniqueId(), first + 1);
    // One id was drawn since `first`, so this is first + 1, plus the step of 1, plus 100.
    EXPECT_EQ(KUtil::CreateUniqueId(100), first + 102);
    KUtil::SetUniqueIndex(-5);
    EXPECT_EQ(KUtil::CreateUniqueId(), -4);
    std::int32_t first32 = KUtil::CreateUniqueId32();
    EXPECT_EQ(KUtil::CreateUniqueId32(), first32 + 1);
}

TEST(KUtilIds, StringHash) {
    struct Case {
        std::string text;
        std::int32_t hash;
    };
    // Each UTF-16 unit minus 96 is multiplied by a power of 31 that grows from the first unit on:
    // "abc" is 1 + 2 * 31 + 3 * 961 = 2946, and "A" is 65 - 96 = -31.
    const std::vector<Case> cases = {
        {"", 0},
        {"abc", 2946},
        {"A", -31},
        // Long enough for the power and the sum to wrap in 32 bits.
        {"The quick brown fox jumps over the lazy dog", -821308377},
        {std::string(50, 'z'), -382401522},
        // Hangul syllables are one UTF-16 code unit each.
        {"안녕하세요 친구들", 80425254},
        {"가나다라마바사아자차카타파하", 533216013},
        // Outside the basic plane: a surrogate pair, two code units.
        {"\xF0\x9F\x98\x80x", 1837141},
        // Invalid UTF-8 hashes as the replacement character.
        {"\xFF", 65437},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KUtil::StringHash(c.text), c.hash) << c.text;
}

TEST(KUtilIds, MemsetFillsTheFirstCountElements) {
    // The counts cover nothing, a few elements, both sides of 1024 and longer runs; -1 marks what
    // must stay untouched.
    for (int count : {0, 1, 5, 1023, 1024, 1025, 2048, 3000}) {
        std::vector<int> values(3100, -1);
        KUtil::Memset(values, 7, count);
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(values[i], static_cast<int>(i) < count ? 7 : -1) << "count " << count << " at " << i;
    }
    std::vector<int> all(2500, 0);
    KUtil::Memset(all, 3);
    for (int v : all)
        ASSERT_EQ(v, 3);
}

TEST(KUtilIds, MemsetRefusesCountsOutsideTheArray) {
    std::vector<int> values(4, 1);
    EXPECT_THROW(KUtil::Memset(values, 0, 5), std::out_of_range);
    EXPECT_THROW(KUtil::Memset(values, 0, -1), std::out_of_range);
    // The count is checked before anything is written, so a refused call leaves the array as it
    // was.
    EXPECT_EQ(values, std::vector<int>(4, 1));
}

TEST(KUtilIds, GetMax) {
    struct Case {
        std::vector<int> array;
        int cheak;
        int max;
        int index;
    };
    // `cheak` is an index to skip: skipping 1 in {3, 9, 9, 1} finds the other 9 at 2, and -1 or 7
    // skips nothing. Of equal values the first wins. The search starts from 0 at index 0, so {-4,
    // -2} gives 0.
    const std::vector<Case> cases = {
        {{3, 9, 9, 1}, 1, 9, 2}, {{3, 9, 9, 1}, -1, 9, 1}, {{-4, -2}, -1, 0, 0},
        {{}, 0, 0, 0},           {{0, 0, 5}, 2, 0, 0},     {{1, 4, 2}, 7, 4, 1},
    };
    for (const Case& c : cases) {
        // No row expects 99, so GetMax has to write the index even for an empty array.
        int index = 99;
        EXPECT_EQ(KUtil::GetMax(c.array, index, c.cheak), c.max);
        EXPECT_EQ(index, c.index);
    }
}

TEST(KUtilIds, MakePair) {
    auto empty = KUtil::MakePair<std::string, int>();
    EXPECT_EQ(empty.first, "");
    EXPECT_EQ(empty.second, 0);
    auto both = KUtil::MakePair(std::string("key"), 5);
    EXPECT_EQ(both.first, "key");
    EXPECT_EQ(both.second, 5);
    // A single explicit type names the second member, which is default-built; the argument becomes
    // the first.
    auto keyed = KUtil::MakePair<std::vector<int>>("list");
    EXPECT_EQ(keyed.first, "list");
    EXPECT_TRUE(keyed.second.empty());
}

TEST(KUtilIds, FramesAndTimes) {
    // Both ends of the range belong to it.
    EXPECT_TRUE(KUtil::InRangeFrame(10, 20, 10));
    EXPECT_TRUE(KUtil::InRangeFrame(10, 20, 20));
    EXPECT_FALSE(KUtil::InRangeFrame(10, 20, 21));
    EXPECT_FALSE(KUtil::InRangeFrame(10, 20, 9));
    EXPECT_FLOAT_EQ(KUtil::FrameToTime(45), 1.5f);
    EXPECT_FLOAT_EQ(KUtil::FrameToTime(30, 60.0f), 0.5f);
    EXPECT_EQ(KUtil::TimeToFrame(1.0f), 30);
    // 0.99 * 30 is 29.7, and the fraction is cut off, not rounded.
    EXPECT_EQ(KUtil::TimeToFrame(0.99f), 29);
    EXPECT_EQ(KUtil::TimeToFrame(-0.99f), -29); // towards zero
    EXPECT_EQ(KUtil::TimeToFrame(0.5f, 24.0f), 12);
    // Results beyond int are held at its limits, since converting such a float directly is
    // undefined in C++.
    EXPECT_EQ(KUtil::TimeToFrame(1e30f), std::numeric_limits<int>::max());
    EXPECT_EQ(KUtil::TimeToFrame(-1e30f), std::numeric_limits<int>::min());
    EXPECT_EQ(KUtil::TimeToFrame(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(KUtilIds, PackedColours) {
    Color32 c = KUtil::IntToColor32(0x12345678);
    // The top byte, 0x12, is ignored and alpha is always 255, so packing and unpacking does not
    // preserve alpha.
    EXPECT_EQ(c, (Color32{0x34, 0x56, 0x78, 255}));
    Color f = KUtil::IntToColor(0x00FF8000);
    EXPECT_FLOAT_EQ(f.r, 1.0f);
    EXPECT_FLOAT_EQ(f.g, 128 / 255.0f);
    EXPECT_FLOAT_EQ(f.b, 0.0f);
    EXPECT_FLOAT_EQ(f.a, 1.0f);
    EXPECT_EQ(KUtil::IntToColor32(-1), (Color32{255, 255, 255, 255}));

    EXPECT_EQ(KUtil::ColorToInt(Color32{0x34, 0x56, 0x78, 0x12}), 0x12345678);
    EXPECT_EQ(KUtil::IntToColor32(KUtil::ColorToInt(Color32{1, 2, 3, 4})), (Color32{1, 2, 3, 255}));
    // 0.5 * 255 is 127.5, which rounds up to 0x80. Alpha goes in the top byte.
    EXPECT_EQ(KUtil::ColorToInt(Color{1, 0, 0.5f, 1}), static_cast<int>(0xFFFF0080u));
    // Channels are clamped to 0..1 before scaling, so 2 gives 0xFF and -1 gives 0.
    EXPECT_EQ(KUtil::ColorToInt(Color{2, -1, 0, 0}), 0x00FF0000);
}

} // namespace
} // namespace Kavro
