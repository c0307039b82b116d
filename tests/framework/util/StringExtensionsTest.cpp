/*
 * Runs the string helpers over tables of inputs. Splitting and number parsing do not throw on
 * input they cannot use: a missing token is an empty string and an unreadable number is 0. A
 * caller therefore cannot tell a failed parse from a real "0".
 */
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/util/StringExtensions.h"

namespace Kavro {
namespace {

TEST(StringExtensions, GetTokenSplitsAtEverySeparator) {
    struct Case {
        std::string text;
        int token;
        std::string expected;
    };
    // Comma, slash, space, tab and newline all separate. Neighbouring separators are not merged:
    // "a,,b" has an empty token 1, and b is token 2. Negative and too large indexes give an empty
    // string.
    const std::vector<Case> cases = {
        {"a,b/c d", 0, "a"},
        {"a,b/c d", 1, "b"},
        {"a,b/c d", 2, "c"},
        {"a,b/c d", 3, "d"},
        {"a,b/c d", 4, ""},
        {"a,,b", 1, ""},
        {"a,,b", 2, "b"},
        {"x\ty\nz", 1, "y"},
        {"x\ty\nz", 2, "z"},
        {"", 0, ""},
        {"", 1, ""},
        {"word", 0, "word"},
        {"a b", -1, ""},
        {"사과,배 감", 1, "배"},
        {"사과,배 감", 2, "감"},
        {"a\r\nb", 0, "a\r"}, // a carriage return is not a separator
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringExtensions::GetToken(c.text, c.token), c.expected)
            << '"' << c.text << "\" #" << c.token;
}

TEST(StringExtensions, IsEmpty) {
    // The typed variable makes this a call with a null const char*.
    const char* none = nullptr;
    EXPECT_TRUE(StringExtensions::IsEmpty(none));
    EXPECT_TRUE(StringExtensions::IsEmpty(""));
    EXPECT_TRUE(StringExtensions::IsEmpty(std::string()));
    EXPECT_FALSE(StringExtensions::IsEmpty(" "));
    EXPECT_FALSE(StringExtensions::IsEmpty(std::string("글")));
}

TEST(StringExtensions, ToIntegerReadsWholeTextsOnly) {
    struct Case {
        std::string text;
        std::int64_t expected;
    };
    // Whitespace around the number is dropped and one sign is allowed, but any other leftover
    // character turns the whole result into 0. So does a value out of range: 2147483648 is one
    // above the maximum.
    const std::vector<Case> ints = {
        {"12", 12},        {"12x", 0},
        {"x12", 0},        {"", 0},
        {" -7 ", -7},      {"+5", 5},
        {"+-5", 0},        {"-", 0},
        {"1.5", 0},        {"0x10", 0},
        {"1 2", 0},        {"\t42\n", 42},
        {"007", 7},        {"2147483647", std::numeric_limits<std::int32_t>::max()},
        {"2147483648", 0}, {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"１２", 0}, // full-width digits are not digits here
    };
    for (const Case& c : ints)
        EXPECT_EQ(StringExtensions::ToInt(c.text), c.expected) << '"' << c.text << '"';

    EXPECT_EQ(StringExtensions::ToShort("32767"), 32767);
    EXPECT_EQ(StringExtensions::ToShort("-32768"), -32768);
    EXPECT_EQ(StringExtensions::ToShort("32768"), 0);
    EXPECT_EQ(StringExtensions::ToShort("12x"), 0);

    EXPECT_EQ(StringExtensions::ToLong("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(StringExtensions::ToLong("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(StringExtensions::ToLong("9223372036854775808"), 0);
    // This is 2 to the power of 32, which would become 0 if it passed through a 32-bit integer.
    EXPECT_EQ(StringExtensions::ToLong("4294967296"), 4294967296LL);
    EXPECT_EQ(StringExtensions::ToLong("12x"), 0);
}

} // namespace
} // namespace Kavro
