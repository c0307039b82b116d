/*
 * Checks the reading of HTTP requests on plain strings, without sockets. ParseHttpRequest turns a
 * whole request into its parts or returns nothing, and FrameHttpRequest decides whether bytes form
 * a request under given limits. The later tests run tables of inputs, with SCOPED_TRACE naming the
 * row that failed.
 */
#include "platform/net/server/HttpServerRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/server/HttpRequestFraming.h"

namespace Kavro {
namespace {

TEST(HttpServerRequestTest, ReadsTheRequestLineHeadersAndBodyOfAFramedRequest) {
    // Mixes odd but valid forms: escapes in path and query, a lower-case header name, spaces
    // around a value, and a header with no value.
    const std::string framed = "PUT /a%20b/c+d?x=1&y=%41 HTTP/1.1\r\nHost: example\r\n"
                               "content-length:  5 \r\nX-Empty:\r\nConnection: Close\r\n\r\nhello";
    const std::optional<HttpServerRequest> request = ParseHttpRequest(framed);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "PUT");
    EXPECT_EQ(request->target, "/a%20b/c+d?x=1&y=%41");
    // The path is percent-decoded, but its `+` stays a plus; target and query keep their raw form.
    EXPECT_EQ(request->path, "/a b/c+d");
    EXPECT_EQ(request->query, "x=1&y=%41");
    EXPECT_EQ(request->version, "HTTP/1.1");
    EXPECT_EQ(request->body, "hello");
    ASSERT_EQ(request->headers.size(), 4u);
    ASSERT_TRUE(request->Header("Content-Length"));
    // The spaces around the value are trimmed, so "  5 " reads as "5".
    EXPECT_EQ(*request->Header("Content-Length"), "5");
    // A header with an empty value is present, unlike Cookie below, which was not sent at all.
    ASSERT_TRUE(request->Header("x-empty"));
    EXPECT_EQ(*request->Header("x-empty"), "");
    EXPECT_FALSE(request->Header("Cookie"));
    EXPECT_FALSE(request->WantsKeepAlive());
}

// HTTP/1.1 keeps the connection unless told to close, and HTTP/1.0 closes it unless asked to keep
// it.
TEST(HttpServerRequestTest, KeepAliveFollowsTheVersionAndTheConnectionHeader) {
    struct Case {
        const char* head;
        bool keepAlive;
    };
    for (const Case& c :
         {Case{"GET / HTTP/1.1\r\n\r\n", true}, Case{"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false},
          Case{"GET / HTTP/1.0\r\n\r\n", false},
          Case{"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true}}) {
        SCOPED_TRACE(c.head);
        const std::optional<HttpServerRequest> request = ParseHttpRequest(c.head);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->WantsKeepAlive(), c.keepAlive);
    }
}

TEST(HttpServerRequestTest, AHeadItCannotReadIsNone) {
    // Each head breaks one rule: the first three in a header line, the others by a double space, a
    // missing blank line at the end, and a missing version.
    for (const char* head : {"GET / HTTP/1.1\r\nNo colon here\r\n\r\n", "GET / HTTP/1.1\r\n: no name\r\n\r\n",
                             "GET / HTTP/1.1\r\nName with space: x\r\n\r\n", "GET  / HTTP/1.1\r\n\r\n",
                             "GET / HTTP/1.1", "GET /\r\n\r\n"}) {
        SCOPED_TRACE(head);
        EXPECT_FALSE(ParseHttpRequest(head));
    }
}

// The framing decides which methods are requests at all: capitals only by default, any HTTP
// token when a server answers unknown methods itself.
TEST(HttpServerRequestTest, FramingTakesAnyMethodTokenWhenAskedTo) {
    HttpFramingLimits anyToken;
    anyToken.capitalMethodsOnly = false;
    struct Case {
        const char* method;
        bool capitals;
        bool token;
    };
    // A hyphen, a digit or small letters are allowed in a token but are not capitals; `@` and `(`
    // are not token characters, so those rows fail under both settings.
    for (const Case& c :
         {Case{"POST", true, true}, Case{"post", false, true}, Case{"M-SEARCH", false, true},
          Case{"P0ST", false, true}, Case{"p@st", false, false}, Case{"PO(ST", false, false}}) {
        SCOPED_TRACE(c.method);
        const std::string bytes = std::string(c.method) + " / HTTP/1.1\r\nHost: a\r\n\r\n";
        using State = HttpRequestFrame::State;
        EXPECT_EQ(FrameHttpRequest(bytes, {}).state, c.capitals ? State::Complete : State::Malformed);
        const HttpRequestFrame frame = FrameHttpRequest(bytes, anyToken);
        EXPECT_EQ(frame.state, c.token ? State::Complete : State::Malformed);
        // A malformed frame has no method worth comparing; in a complete one the method keeps its
        // letter case.
        if (c.token) EXPECT_EQ(frame.method, c.method);
    }
}

} // namespace
} // namespace Kavro
