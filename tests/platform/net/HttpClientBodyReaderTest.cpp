// Request bodies read piece by piece on the worker thread (HttpRequest::bodyReader).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/net/HttpClient.h"
#include "tests/platform/net/LocalHttpServer.h"

namespace Kavro {
namespace {

using namespace std::chrono_literals;

// Steps the engine from the calling thread while the request is under way, sleeping a millisecond
// between polls so the loop does not spin. The ten-second deadline keeps a request that hangs from
// blocking the loop forever.
HttpResponse Exchange(Engine& engine, HttpClient& client, HttpRequest request) {
    Task<HttpResponse> task = client.Send(std::move(request));
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < deadline) {
        engine.Step(1.0f / 60.0f);
        std::this_thread::sleep_for(1ms);
    }
    return task.Result();
}

// Hands out `text` in slices of at most `slice` bytes.
std::function<std::size_t(char*, std::size_t)> Reader(std::string text, std::size_t slice) {
    // The position lives behind a shared pointer because the request, and the reader with it, is
    // copied on its way to the client. All copies advance one position, so a reader serves one
    // body and each request needs a new one.
    auto offset = std::make_shared<std::size_t>(0);
    return [text = std::move(text), slice, offset](char* into, std::size_t room) {
        // Takes the smallest of the room offered, the slice size and what is left. Once the text
        // is used up this is 0, the only sign of the end that a request without a length gives.
        std::size_t n = std::min({room, slice, text.size() - *offset});
        std::memcpy(into, text.data() + *offset, n);
        *offset += n;
        return n;
    };
}

TEST(HttpClientBodyReaderTest, SendsTheBodyWithAKnownLengthOrInChunks) {
    Testing::LocalHttpServer server;
    std::mutex mutex;
    std::string body, length, encoding, method;
    auto record = [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        body = request.body;
        length = request.get_header_value("Content-Length");
        encoding = request.get_header_value("Transfer-Encoding");
        method = request.method;
        response.set_content("ok", "text/plain");
    };
    server.Server().Post("/in", record);
    server.Server().Put("/in", record);
    server.Start();
    Engine engine;
    HttpClient client;
    std::string text(300'000, 'a');
    // Neither slice size is a multiple of 26 (7,000 leaves 6 and 50,000 leaves 2), so a full slice
    // lost or sent twice would shift the letters as well as change the length.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);

    HttpRequest known;
    known.method = "PUT";
    known.url = server.Url("/in");
    known.bodyReader = Reader(text, 7'000);
    known.bodyLength = text.size();
    known.contentType = "application/octet-stream";
    HttpResponse response = Exchange(engine, client, known);
    EXPECT_TRUE(response.Succeeded()) << response.errorMessage;
    // Compared inside EXPECT_TRUE so that a mismatch prints the size received instead of two texts
    // of 300,000 characters.
    EXPECT_TRUE(body == text) << body.size();
    EXPECT_EQ(length, std::to_string(text.size()));
    EXPECT_EQ(method, "PUT");

    // No bodyLength is set here, which is what makes the client send the body in chunks.
    HttpRequest chunked;
    chunked.method = "POST";
    chunked.url = server.Url("/in");
    chunked.bodyReader = Reader(text, 50'000);
    chunked.contentType = "application/octet-stream";
    response = Exchange(engine, client, chunked);
    EXPECT_TRUE(response.Succeeded()) << response.errorMessage;
    EXPECT_TRUE(body == text) << body.size();
    EXPECT_EQ(encoding, "chunked");

    struct Failing {
        const char* name;
        std::function<std::size_t(char*, std::size_t)> reader;
        const char* message;
    };
    // The first reader throws, and its message has to appear after the fixed prefix. The second
    // claims one byte more than the room it was given, without writing anything, so the returned
    // count alone has to be caught.
    for (const Failing& f :
         {Failing{"throws", [](char*, std::size_t) -> std::size_t { throw std::runtime_error("disk gone"); },
                  "The request body could not be read: disk gone"},
          Failing{"overruns", [](char*, std::size_t room) { return room + 1; },
                  "The request body reader wrote more than it was given room for."}}) {
        SCOPED_TRACE(f.name);
        HttpRequest bad;
        bad.method = "POST";
        bad.url = server.Url("/in");
        bad.bodyReader = f.reader;
        bad.bodyLength = 10;
        response = Exchange(engine, client, bad);
        // Both faults have to arrive as fields of the response, so an exception thrown by a reader
        // must not escape through the task.
        EXPECT_EQ(response.error, HttpErrorKind::Connection);
        EXPECT_EQ(response.errorMessage, f.message);
    }
}

} // namespace
} // namespace Kavro
