/*
 * Tells from the bytes received so far whether one HTTP request is whole, needs more bytes or must
 * be refused. Nothing is kept between calls, so the bytes must start at the request's first byte.
 * The method and path are copied out first, so a refused request can still be logged; then come
 * the lines of the head, its size, the headers that frame the body, and the total length. The line
 * checks also run on an unfinished head, so a refusal need not wait for the blank line.
 */
#include "platform/net/server/HttpRequestFraming.h"
#include "platform/net/server/HttpHeaderText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace Kavro {

namespace {

// The target of "METHOD TARGET VERSION", without its query.
std::string RequestPath(std::string_view line) {
    const std::size_t first = line.find(' ');
    if (first == std::string_view::npos) return {};
    std::string_view target = line.substr(first + 1);
    target = target.substr(0, target.find(' '));
    target = target.substr(0, target.find('?'));
    return std::string(target.substr(0, 300));
}

// A character HTTP allows in a token (a method's name).
bool IsTokenCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// "METHOD TARGET HTTP/1.x": a method, one space, a target without spaces, one space, the version.
bool IsRequestLine(std::string_view line, bool capitalMethodsOnly) {
    const std::size_t first = line.find(' ');
    // Without a first space the search is skipped, since npos + 1 would wrap to 0 and start again
    // at the front.
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (first == 0 || first == std::string_view::npos || second == std::string_view::npos ||
        second == first + 1)
        return false;
    for (char c : line.substr(0, first))
        if (capitalMethodsOnly ? !std::isupper(static_cast<unsigned char>(c)) : !IsTokenCharacter(c))
            return false;
    // The version is all that follows the second space, so a further space fails the comparison:
    // "GET /a b HTTP/1.1" leaves "b HTTP/1.1".
    const std::string_view version = line.substr(second + 1);
    return version == "HTTP/1.1" || version == "HTTP/1.0";
}

} // namespace

HttpRequestFrame FrameHttpRequest(std::string_view bytes, const HttpFramingLimits& limits) {
    HttpRequestFrame frame;
    using State = HttpRequestFrame::State;
    if (const std::size_t lineEnd = bytes.find("\r\n"); lineEnd != std::string_view::npos) {
        const std::string_view line = bytes.substr(0, lineEnd);
        frame.method = std::string(line.substr(0, std::min<std::size_t>(line.find(' '), 16)));
        frame.path = RequestPath(line);
    }
    const std::size_t headerEnd = bytes.find("\r\n\r\n");
    // Every line of the head so far: the request line and each header within their limit, no
    // NUL (which a name check could read as the end of the text) and no CR but before LF.
    const std::string_view head = bytes.substr(0, std::min(headerEnd, bytes.size()));
    std::size_t lineStart = 0;
    for (std::size_t lineNo = 0; lineStart <= head.size(); ++lineNo) {
        const std::size_t lineEnd = std::min(head.find("\r\n", lineStart), head.size());
        const std::string_view line = head.substr(lineStart, lineEnd - lineStart);
        // A line is complete when a CRLF follows it inside the head or the blank line has been
        // found. The last header line needs the second test, because the head is cut just before
        // its CRLF.
        const bool complete = lineEnd < head.size() || headerEnd != std::string_view::npos;
        if (line.size() > limits.maxLineBytes) {
            frame.state = lineNo == 0 ? State::UriTooLong : State::HeaderTooLarge;
            return frame;
        }
        // A CR at the end of an unfinished line may be half of a CRLF split between two reads, so
        // "GET / HTTP/1.1" plus a lone CR waits for more bytes instead of being malformed.
        const std::string_view checked =
            complete ? line : line.substr(0, line.size() - (line.ends_with('\r') ? 1 : 0));
        if (checked.find('\0') != std::string_view::npos || checked.find('\r') != std::string_view::npos ||
            (lineNo == 0 && complete && !IsRequestLine(line, limits.capitalMethodsOnly))) {
            frame.state = State::Malformed;
            return frame;
        }
        lineStart = lineEnd + 2;
    }
    if (headerEnd == std::string_view::npos) {
        if (bytes.size() > limits.maxHeaderBytes) frame.state = State::HeaderTooLarge;
        return frame;
    }
    if (headerEnd + 4 > limits.maxHeaderBytes) {
        frame.state = State::HeaderTooLarge;
        return frame;
    }

    std::optional<std::size_t> contentLength;
    bool expectContinue = false;
    // Keeping the last header's CRLF makes every line here end in one, so the searches below
    // succeed, and a head without headers leaves nothing to loop over.
    std::string_view rest = bytes.substr(0, headerEnd + 2);
    rest.remove_prefix(rest.find("\r\n") + 2); // the request line
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue; // the HTTP library answers a broken header
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = TrimSpacesAndTabs(line.substr(colon + 1));
        if (EqualsIgnoringAsciiCase(name, "Transfer-Encoding")) {
            frame.state = State::LengthRequired;
            return frame;
        }
        if (EqualsIgnoringAsciiCase(name, "Expect") && EqualsIgnoringAsciiCase(value, "100-continue"))
            expectContinue = true;
        if (!EqualsIgnoringAsciiCase(name, "Content-Length")) continue;
        std::size_t length = 0;
        // For an unsigned type from_chars accepts no sign and reports overflow as an error; the
        // check of stop refuses a tail, as in "12abc".
        const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), length);
        // A second Content-Length with another value leaves the body's end unknowable.
        if (value.empty() || error != std::errc() || stop != value.data() + value.size() ||
            (contentLength && *contentLength != length)) {
            frame.state = State::Malformed;
            return frame;
        }
        contentLength = length;
    }
    const std::size_t bodyLength = contentLength.value_or(0);
    // Checking the length before adding it keeps a huge Content-Length from overflowing the total.
    if (bodyLength > limits.maxBodyBytes) {
        frame.state = State::BodyTooLarge;
        return frame;
    }
    // With headerEnd at 40 and a Content-Length of 5, the request takes 40 + 4 + 5 = 49 bytes;
    // bytes after those are not counted in the frame's size.
    const std::size_t total = headerEnd + 4 + bodyLength;
    if (bytes.size() < total) {
        frame.expectsContinue = expectContinue;
        return frame;
    }
    frame.state = State::Complete;
    frame.size = total;
    return frame;
}

} // namespace Kavro
