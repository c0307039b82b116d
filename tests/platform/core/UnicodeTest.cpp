/*
 * Checks text normalisation, comparison and character classification against tables of fixed
 * inputs. Each table row carries its own expected result, and failures print that row, so a case
 * can be added without touching the loop. Normalisation and comparison work on UTF-8 strings,
 * while classification takes one code point at a time.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/UnicodeCharacters.h"
#include "platform/core/UnicodeText.h"

namespace Kavro::Unicode {
namespace {

TEST(UnicodeText, NormalisesToFormCAndReplacesMalformedBytes) {
    struct Case {
        const char* name;
        std::string text;
        // For the cut-off case, 한 is the three bytes ED 95 9C. The leading ED 95 alone become one
        // U+FFFD together, not one for each byte.
        std::string nfc;
    } cases[] = {
        {"empty", "", ""},
        {"ASCII stays", "Hello, 123", "Hello, 123"},
        {"precomposed syllables stay", "한글", "한글"},
        // ㅎ ㅏ ㄴ as conjoining jamo, then ㄱ ㅡ ㄹ: two syllables.
        {"conjoining jamo compose", "\u1112\u1161\u11AB\u1100\u1173\u11AF", "한글"},
        {"a combining accent composes", "e\u0301", "\u00E9"},
        {"a lone continuation byte", "a\x80z", "a\uFFFDz"},
        {"a cut-off sequence at the end", "한\xED\x95", "한\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToNfc(c.text), c.nfc) << c.name;
    EXPECT_TRUE(CanonicallyEqual("\u1112\u1161\u11AB", "한"));
    EXPECT_FALSE(CanonicallyEqual("한", "하"));
    EXPECT_FALSE(CanonicallyEqual("abc", "ABC"));
}

TEST(UnicodeText, OrdersByTheRootCollationThenByBytes) {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"!", "1"}, {"1", "a"}, {"a", "B"}, {"a", "A"}, {"apple", "Banana"}, {"가", "나"}, {"z", "가"},
    };
    // Each pair is compared both ways round, because a sort needs the sign to flip when the
    // arguments are swapped. Only the sign is checked, not the size of the result.
    for (const Case& c : cases) {
        EXPECT_LT(CompareInvariant(c.before, c.after), 0) << c.before << " before " << c.after;
        EXPECT_GT(CompareInvariant(c.after, c.before), 0) << c.after << " after " << c.before;
    }
    EXPECT_EQ(CompareInvariant("같음", "같음"), 0);
    // Equal to the collation, different bytes: still ordered, never 0.
    EXPECT_NE(CompareInvariant("\u1112\u1161\u11AB", "한"), 0);
}

TEST(UnicodeCharacters, ClassifiesByGeneralCategory) {
    struct Case {
        char32_t c;
        bool letterOrDigit, otherLetter, space;
    } cases[] = {
        {U'a', true, false, false},       {U'Z', true, false, false},
        {U'7', true, false, false},       {U'\u0663', true, false, false},
        {U'한', true, true, false},       {U'\u3131', true, true, false},
        {U'日', true, true, false},       {U' ', false, false, true},
        {U'\t', false, false, true},      {U'\u3000', false, false, true},
        {U'\u2028', false, false, true},  {U'!', false, false, false},
        {U'\u00B7', false, false, false}, {char32_t{0x110000}, false, false, false},
    };
    // The last row, 0x110000, is one past the highest code point, U+10FFFF; it must fall in no
    // class instead of failing.
    for (const Case& c : cases) {
        EXPECT_EQ(IsLetterOrDigit(c.c), c.letterOrDigit) << std::hex << static_cast<unsigned>(c.c);
        EXPECT_EQ(IsOtherLetter(c.c), c.otherLetter) << std::hex << static_cast<unsigned>(c.c);
        EXPECT_EQ(IsWhiteSpace(c.c), c.space) << std::hex << static_cast<unsigned>(c.c);
    }
}

} // namespace
} // namespace Kavro::Unicode
