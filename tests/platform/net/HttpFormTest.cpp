/*
 * Checks HttpForm's encoding and parsing against literal strings, then against each other in a
 * round trip.
 */
#include "platform/net/HttpForm.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Kavro {
namespace {

TEST(HttpForm, EncodesEveryByteButUnreservedOnes) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    // Escaping works byte by byte: "한" is three bytes in UTF-8 and becomes three escapes. The text
    // with a zero byte is built with an explicit length, since the bare literal would end at that
    // byte.
    const std::vector<Case> cases = {
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a b", "a%20b"},
        {"&=+%?#/", "%26%3D%2B%25%3F%23%2F"},
        {"한", "%ED%95%9C"},
        {"", ""},
        {std::string("a\0b", 3), "a%00b"},
        {"\r\n", "%0D%0A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HttpForm::Escape(c.text), c.encoded) << c.text;
        // An independent decoder reads back what went in, with '+' for a space or without.
        EXPECT_EQ(httplib::detail::decode_url(c.encoded, true), c.text) << c.encoded;
        EXPECT_EQ(HttpForm::Unescape(c.encoded), c.text) << c.encoded;
    }
}

TEST(HttpForm, KeepsFieldsInInsertionOrderWithDuplicates) {
    HttpForm form;
    // The second "zeta" keeps its own place instead of replacing or joining the first.
    form.Add("zeta", "1").Add("gameNo", 2).Add("alpha", "가 나").Add("zeta", "again").Add("count", -7LL);
    EXPECT_EQ(form.Encode(), "zeta=1&gameNo=2&alpha=%EA%B0%80%20%EB%82%98&zeta=again&count=-7");
    EXPECT_EQ(HttpForm().Encode(), "");
    EXPECT_THROW(form.Add("", "x"), std::invalid_argument);
}

TEST(HttpForm, ParsesEncodedBodiesAndQueries) {
    struct Case {
        std::string encoded;
        std::vector<HttpForm::Field> fields;
    };
    // Empty pieces between '&' and fields without a name are dropped, a name without '=' gets an
    // empty value, and only the first '=' separates, so "k=v=w" gives "v=w".
    const std::vector<Case> cases = {
        {"b=2&a=1", {{"b", "2"}, {"a", "1"}}},
        {"uuid=%ED%95%9C+x%20y", {{"uuid", "한 x y"}}},
        {"flag&&x=", {{"flag", ""}, {"x", ""}}},
        // A '%' without two hex digits after it stays as written.
        {"p=100%&q=%zz&r=%4", {{"p", "100%"}, {"q", "%zz"}, {"r", "%4"}}},
        {"=nameless&k=v=w", {{"k", "v=w"}}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpForm::Parse(c.encoded).Fields(), c.fields) << c.encoded;

    HttpForm form;
    // The value holds every separator, so any left unescaped would change the parsed fields.
    form.Add("loginPw", "p&ss=w+rd%20 한글").Add("loginId", "학생");
    EXPECT_EQ(HttpForm::Parse(form.Encode()).Fields(), form.Fields());
}

} // namespace
} // namespace Kavro
