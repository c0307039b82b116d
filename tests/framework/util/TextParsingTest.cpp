#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "framework/util/TextParsing.h"

namespace Kavro {
namespace {

using TextParsing::EqualsIgnoringAsciiCase;
using TextParsing::Trim;

TEST(TextParsing, TrimDropsTheSixWhiteSpaceCharactersAtEitherEndOnly) {
    struct Case {
        std::string_view text, expected;
    };
    const std::vector<Case> cases = {
        {" \t\n\v\f\ra b\r\f\v\n\t ", "a b"},
        {"a\tb", "a\tb"},
        {" \t\r\n\v\f", ""},
        {"", ""},
        // Only ASCII white space: a no-break space (U+00A0) and a NUL byte are text.
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
        {std::string_view("\0x", 2), std::string_view("\0x", 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Trim(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TextParsing, EqualsIgnoringAsciiCaseFoldsAsciiLettersOnly) {
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"Content-Type", "content-TYPE", true},
        {"", "", true},
        {"true", "TRUE", true},
        {"true", "true ", false},
        {"a", "b", false},
        {"@[", "`{", false},
        // UTF-8 bytes match exactly: "É" and "é" are other letters.
        {"\xC3\x89", "\xC3\xA9", false},
        {"가", "가", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << '"' << c.a << "\" \"" << c.b << '"';
}

} // namespace
} // namespace Kavro
