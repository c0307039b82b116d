/*
 * Compares KFormat's output with exact expected text. A table covers ordinary placeholders and
 * number formats, and separate tests take the edges: alignment of multi-byte text, hexadecimal of
 * negative numbers, 64-bit extremes, non-finite values and very large widths. A rule shared by
 * several cases is that a placeholder which cannot be filled stays in the output as written.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/util/KFormat.h"
#include "framework/util/KLogger.h"

namespace Kavro {
namespace {

// One table row. The text is already formatted when the row is built, so an exception from KFormat
// would end the test before the first comparison.
struct FormatCase {
    const char* name;
    std::string text;
    std::string expected;
};

TEST(KFormat, PlaceholdersAndNumberFormats) {
    // Some rows rest on rounding or scaling: -0.04 rounds to zero and loses its sign, and P1
    // multiplies by 100, turning 0.256 into 25.6.
    const std::vector<FormatCase> cases = {
        {"numbered placeholders", KFormat("{0} and {1}", "left", 2), "left and 2"},
        {"repeated and reordered", KFormat("{1}{0}{1}", 'a', 'b'), "bab"},
        {"one decimal", KFormat("{0}({1:0.0})", "pos", 3.14159f), "pos(3.1)"},
        {"one decimal rounds up", KFormat("{0:0.0}", 2.96), "3.0"},
        {"one decimal of an integer", KFormat("{0:0.0}", 7), "7.0"},
        {"no negative zero", KFormat("{0:0.0}", -0.04f), "0.0"},
        {"negative one decimal", KFormat("{0:0.0}", -12.34), "-12.3"},
        {"escaped braces", KFormat("{{0}} {0}", 5), "{0} 5"},
        {"missing argument stays", KFormat("{0} {2}", 1, 2), "1 {2}"},
        {"not a placeholder stays", KFormat("{x} {0}", 1), "{x} 1"},
        {"unclosed brace stays", KFormat("{0} {1", 1, 2), "1 {1"},
        {"right aligned", KFormat("[{0,5}]", "ab"), "[   ab]"},
        {"left aligned", KFormat("[{0,-5}]", "ab"), "[ab   ]"},
        {"thousands", KFormat("{0:#,##0}", 1234567), "1,234,567"},
        {"zero padded", KFormat("{0:D3}", 7), "007"},
        {"zero pattern", KFormat("{0:000}", 42), "042"},
        {"fixed", KFormat("{0:F2}", 1.5), "1.50"},
        {"grouped", KFormat("{0:N1}", 1234.56), "1,234.6"},
        {"percent", KFormat("{0:P1}", 0.256), "25.6 %"},
        {"hexadecimal", KFormat("{0:X4}", 255), "00FF"},
        {"booleans", KFormat("{0}/{1}", true, false), "True/False"},
        {"enumeration by member name", KFormat("{0}", eLogColor::CYAN), "CYAN"},
        {"vector", KFormat("{0}", Vector3{1, 2.5f, -3}), "(1.00, 2.50, -3.00)"},
        {"shortest float", KFormat("{0}", 0.1f), "0.1"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(c.text, c.expected) << c.name;
}

// Alignment counts characters: a Hangul syllable is one, not its three UTF-8 bytes.
TEST(KFormat, AlignmentCountsCharactersNotBytes) {
    // Two characters in a width of 4 need two spaces; counted as six bytes, the text would get
    // none.
    EXPECT_EQ(KFormat("[{0,4}]", "가나"), "[  가나]");
    EXPECT_EQ(KFormat("[{0,-3}]", "가"), "[가  ]");
    // Width is a minimum: three characters in a width of 2 are neither cut nor padded.
    EXPECT_EQ(KFormat("[{0,2}]", "가나다"), "[가나다]");
}

// Hexadecimal shows a negative number in the width of its own type.
TEST(KFormat, HexadecimalOfNegativeNumbersUsesTheTypeWidth) {
    EXPECT_EQ(KFormat("{0:X}", std::int32_t{-1}), "FFFFFFFF");
    EXPECT_EQ(KFormat("{0:X}", std::int64_t{-1}), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(KFormat("{0:X}", std::int16_t{-1}), "FFFF");
    // In eight bits -2 is 0xFE, and the lower-case x gives lower-case digits.
    EXPECT_EQ(KFormat("{0:x}", std::int8_t{-2}), "fe");
    EXPECT_EQ(KFormat("{0:X}", std::numeric_limits<std::uint64_t>::max()), "FFFFFFFFFFFFFFFF");
}

TEST(KFormat, LargeUnsignedNumbersStayUnsigned) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // Passing through a signed 64-bit integer would turn this value into -1.
    EXPECT_EQ(KFormat("{0}", max), "18446744073709551615");
    EXPECT_EQ(KFormat("{0:D}", max), "18446744073709551615");
    // The magnitude of this minimum does not fit in int64_t, so negating it to obtain digits would
    // overflow. Its nineteen digits already exceed D3, so no zeros are added.
    EXPECT_EQ(KFormat("{0:D3}", std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(KFormat, NotANumberAndInfinitiesReadTheSameUnderEveryFormat) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const char* format : {"{0}", "{0:0.0}", "{0:F2}", "{0:N0}", "{0:#,##0}"}) {
        EXPECT_EQ(KFormat(format, nan), "NaN") << format;
        EXPECT_EQ(KFormat(format, inf), "Infinity") << format;
        EXPECT_EQ(KFormat(format, -inf), "-Infinity") << format;
    }
}

TEST(KFormat, WideWidthsAreNotCutAndHugeOnesAreRefused) {
    EXPECT_EQ(KFormat("{0:X40}", 1), std::string(39, '0') + "1");
    // 999999 characters of padded text, "a" included, plus the two brackets make 1000001.
    EXPECT_EQ(KFormat("[{0,999999}]", "a").size(), 1000001u);
    EXPECT_EQ(KFormat("[{0,2000000000}]", "a"), "[{0,2000000000}]");
    // The smallest 32-bit integer has no positive counterpart in that type, so taking its absolute
    // value as a width would overflow.
    EXPECT_EQ(KFormat("[{0,-2147483648}]", "a"), "[{0,-2147483648}]");
}

} // namespace
} // namespace Kavro
