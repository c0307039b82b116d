/*
 * Runs KWebClient against a local HTTP server and checks what callers get back, what the server
 * received and what was logged. Requests return tasks whose continuations run while the engine is
 * stepped, so the tests wait through helpers that keep stepping it instead of blocking. Handlers
 * run on the server's threads and pass what they saw to the test through fields guarded by a
 * mutex. Settings and default headers belong to the client class and not to an instance, so the
 * fixture puts them back after each test.
 */
#include "framework/network/KWebClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "tests/framework/network/NetworkTestSupport.h"
#include "tests/platform/net/LocalHttpServer.h"

namespace Kavro::Network {
namespace {

using namespace std::chrono_literals;
using Testing::Await;
using Testing::StepUntil;

// What the server saw of the last request.
struct Seen {
    std::string method;
    std::string body;
    std::string contentType;
    // The client's default content type travels under a name spelled with an underscore, apart
    // from the Content-Type header that describes the body. Both are recorded so that tests can
    // tell them apart.
    std::string underscoreContentType;
    std::string custom;
};

// Each test gets its own engine and server, with routes for echoing, chosen status codes and
// several kinds of broken answers. Only the echo routes record what they receive, so the request
// count ignores the others.
class KWebClientTest : public testing::Test {
protected:
    KWebClientTest() {
        // Kept because tests may change the shared request setting, which would otherwise carry
        // over into later tests.
        saved_ = KWebClient::RequestSetting();
        auto& s = server_.Server();
        auto echo = [this](const httplib::Request& request, httplib::Response& response) {
            Record(request);
            response.set_content(request.method + ":" + request.body, "text/plain");
        };
        s.Get("/echo", echo);
        s.Post("/echo", echo);
        s.Put("/echo", echo);
        s.Delete("/echo", echo);
        s.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            // A 204 answer must not carry a body, and leaving it out gives the tests a success
            // that is truly empty.
            if (response.status != 204) response.set_content("status body", "text/plain");
        });
        s.Post(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            response.set_content("status body", "text/plain");
        });
        // The handler stays inside the gate until it is opened, so the client gets no answer.
        s.Get("/silent", [this](const httplib::Request&, httplib::Response&) { gate_.Pass(); });
        // 65536 bytes, far above the limit of 1024 that the failure test sets.
        s.Get("/huge", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(64 * 1024, 'x'), "text/plain");
        });
        // Redirects to itself, so following it never reaches a final answer.
        s.Get("/loop",
              [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop"); });
        // Promises 100 bytes, sends 10 and drops the connection.
        s.Get("/truncated", [](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(100, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("0123456789", 10);
                return false;
            });
        });
        server_.Start();
    }
    ~KWebClientTest() override {
        // Comes first so that handlers still waiting at the gate can finish before the server
        // member is destroyed.
        gate_.Open();
        KWebClient::SetRequestSetting(saved_);
        // Removes the header that some tests add, and the next line gives the content type its
        // usual value again, since both would otherwise go out with the requests of later tests.
        KWebClient::RemoveDefaultHeader("X-Custom");
        KWebClient::SetDefaultHeader(std::string(KWebClient::CONTENT_TYPE), "application/json");
    }

    // Called from handlers on server threads while the test thread reads the record, hence the
    // lock.
    void Record(const httplib::Request& request) {
        std::lock_guard lock(mutex_);
        seen_.method = request.method;
        seen_.body = request.body;
        seen_.contentType = request.get_header_value("Content-Type");
        seen_.underscoreContentType = request.get_header_value("Content_Type");
        seen_.custom = request.get_header_value("X-Custom");
        ++requests_;
    }
    // Returns a copy made under the lock, so the caller can look at it while further requests
    // arrive.
    Seen LastSeen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    std::string Url(const std::string& path) const { return server_.Url(path); }

    Engine engine_;
    Testing::LocalHttpServer server_;
    Testing::Gate gate_;
    std::mutex mutex_;
    Seen seen_;
    // Atomic because tests read it without taking the mutex.
    std::atomic<int> requests_{0};
    KWebClient::NRequestSetting saved_;
};

// Goes through four methods with four result forms each. The echo route answers with the method
// and the body, so one expected text such as "GET:" proves that both the right method and the
// right content were sent.
TEST_F(KWebClientTest, EachMethodGivesItsAnswerAsResponseTextStreamAndBytesOnTheMainThread) {
    struct Case {
        const char* method;
        std::function<Task<std::optional<HttpResponse>>(std::string)> response;
        std::function<Task<std::string>(std::string)> text;
        std::function<Task<KWebClient::Stream>(std::string)> stream;
        std::function<Task<KWebClient::Bytes>(std::string)> bytes;
        std::string body;
    };
    KHttpContent json = KWebClient::MakeJsonContent(std::map<std::string, std::string>{{"이름", "김"}});
    // Binds the JSON body to a call that takes an address and a body. This leaves a function of
    // the address alone, the same shape as GET and DELETE, so one table can hold all four methods.
    auto with = [json](auto op) { return [op, json](std::string url) { return op(std::move(url), json); }; };
    std::vector<Case> cases = {
        {"GET", KWebClient::GetAsync, KWebClient::GetStringAsync, KWebClient::GetStreamAsync,
         KWebClient::GetByteArrayAsync, ""},
        {"DELETE", KWebClient::DeleteAsync, KWebClient::DeleteStringAsync, KWebClient::DeleteStreamAsync,
         KWebClient::DeleteByteArrayAsync, ""},
        {"POST", with(KWebClient::PostAsync), with(KWebClient::PostStringAsync),
         with(KWebClient::PostStreamAsync), with(KWebClient::PostBinaryAsync), json.Body},
        {"PUT", with(KWebClient::PutAsync), with(KWebClient::PutStringAsync),
         with(KWebClient::PutStreamAsync), with(KWebClient::PutByteArrayAsync), json.Body},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        std::string expected = std::string(c.method) + ":" + c.body;

        std::optional<HttpResponse> response = Await(engine_, c.response(Url("/echo")));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->body, expected);
        Seen seen = LastSeen();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.underscoreContentType, "application/json");
        // Checked only for POST and PUT, since the other two send no body that would need a type.
        if (!c.body.empty()) EXPECT_EQ(seen.contentType, "application/json; charset=utf-8");

        // Zero means that the continuation has not run yet. It sets both variables in a single
        // call on the main thread, so once the wait below sees a thread id, the text is filled in
        // as well.
        int thread = 0;
        std::string text;
        c.text(Url("/echo")).ContinueWith([&](Task<std::string> done) {
            thread = CurrentThreadId();
            text = done.Result();
        });
        ASSERT_TRUE(StepUntil(engine_, [&] { return thread != 0; }));
        // The request does its work elsewhere, but the continuation must arrive on the engine's
        // main thread, where game code may touch its own state.
        EXPECT_EQ(thread, engine_.MainThreadId());
        EXPECT_EQ(text, expected);

        KWebClient::Stream stream = Await(engine_, c.stream(Url("/echo")));
        ASSERT_TRUE(stream);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stream), {}), expected);

        KWebClient::Bytes bytes = Await(engine_, c.bytes(Url("/echo")));
        ASSERT_TRUE(bytes);
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), expected);
    }
}

// Each case makes the same kind of request fail twice, once for text and once for a stream. A
// failure does not surface as an exception: the text is empty, the stream is null, and the cause
// is found only in the log.
TEST_F(KWebClientTest, FailuresGiveNoneWithTheReasonAndTheRetryLine) {
    KWebClient::NRequestSetting setting;
    // Bounds the case of the silent server. It is short so that the test stays quick, and well
    // below the five seconds allowed for each text request.
    setting.TotalTimeout = 200ms;
    setting.MaxResponseBytes = 1024;
    KWebClient::SetRequestSetting(setting);
    // Nothing listens on this port, so the connection is refused at once instead of running into
    // the timeout.
    std::string refused = "http://127.0.0.1:" + std::to_string(Testing::ClosedPort()) + "/echo";
    struct Case {
        const char* name;
        std::function<Task<std::string>()> text;
        std::function<Task<KWebClient::Stream>()> stream;
        // The line names the basic call of the method, not the one the caller used:
        // PostStringAsync and PostStreamAsync both log "PostAsync : Retry..?".
        const char* retryLine;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"404", [&] { return KWebClient::GetStringAsync(Url("/status/404")); },
         [&] { return KWebClient::GetStreamAsync(Url("/status/404")); }, "GetAsync : Retry..?", "HTTP 404"},
        {"500 to a POST", [&] { return KWebClient::PostStringAsync(Url("/status/500"), std::nullopt); },
         [&] { return KWebClient::PostStreamAsync(Url("/status/500"), std::nullopt); },
         "PostAsync : Retry..?", "HTTP 500"},
        {"a redirect that is not followed to its end",
         [&] { return KWebClient::GetStringAsync(Url("/loop")); },
         [&] { return KWebClient::GetStreamAsync(Url("/loop")); }, "GetAsync : Retry..?", "redirect"},
        {"a truncated answer", [&] { return KWebClient::GetStringAsync(Url("/truncated")); },
         [&] { return KWebClient::GetStreamAsync(Url("/truncated")); }, "GetAsync : Retry..?", "remaining"},
        {"a refused connection", [&] { return KWebClient::PutStringAsync(refused, std::nullopt); },
         [&] { return KWebClient::PutStreamAsync(refused, std::nullopt); }, "PutAsync : Retry..?", "onnect"},
        {"a server that never answers", [&] { return KWebClient::GetStringAsync(Url("/silent")); },
         [&] { return KWebClient::GetStreamAsync(Url("/silent")); }, "GetAsync : Retry..?", "timed out"},
        {"an answer over the size limit", [&] { return KWebClient::DeleteStringAsync(Url("/huge")); },
         [&] { return KWebClient::DeleteStreamAsync(Url("/huge")); }, "DeleteAsync : Retry..?",
         "larger than 1024"},
        {"a malformed address", [&] { return KWebClient::GetStringAsync("http://127.0.0.1:99999999/"); },
         [&] { return KWebClient::GetStreamAsync("not a url"); }, "GetAsync : Retry..?", ""},
    };
    // The silent server is reached by GET only; give it a DELETE route too for the size case.
    server_.Server().Delete("/huge", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(64 * 1024, 'x'), "text/plain");
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the counts below free of lines from the case before.
        LogCapture log;
        auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(Await(engine_, c.text()), "");
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_EQ(Await(engine_, c.stream()), nullptr);
        // One line for the text request and one for the stream request.
        EXPECT_EQ(log.Count(LogLevel::Info, c.retryLine), 2);
        EXPECT_TRUE(log.Contains(c.reason));
        auto entries = log.Entries();
        // The next check reads the second entry, so the test has to stop here if there are fewer
        // than two.
        ASSERT_GE(entries.size(), 2u);
        EXPECT_EQ(entries[1].text, c.retryLine) << "the reason comes first, then the retry line";
    }
}

// Four threads send five requests each while changing the same default header. Which value a
// request carries depends on timing, so only the answers and their number are checked.
TEST_F(KWebClientTest, RequestsAndHeaderChangesMayComeFromSeveralThreadsAtOnce) {
    std::mutex tasksMutex;
    std::vector<Task<std::string>> tasks;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                KWebClient::SetDefaultHeader("X-Custom", std::to_string(t));
                Task<std::string> task = KWebClient::GetStringAsync(Url("/echo"));
                // Taken after the request has been started, so it guards only the shared list and
                // lets the client calls of different threads overlap.
                std::lock_guard lock(tasksMutex);
                tasks.push_back(task);
            }
        });
    // After the joins no thread writes to the list any more, so it can be read below without the
    // lock. The awaiting also happens here, on the thread that steps the engine.
    for (auto& thread : threads)
        thread.join();
    ASSERT_EQ(tasks.size(), 20u);
    for (const auto& task : tasks)
        EXPECT_EQ(Await(engine_, task), "GET:");
    EXPECT_EQ(requests_.load(), 20);
}

// A failed text request gives an empty string too, so the result alone can't tell the two apart.
// The log can, and so can the byte form, which holds an empty list here and no value after a
// failure.
TEST_F(KWebClientTest, ASuccessWithoutBodyIsTheEmptyTextAndNoFailure) {
    LogCapture log;
    EXPECT_EQ(Await(engine_, KWebClient::GetStringAsync(Url("/status/204"))), "");
    KWebClient::Bytes bytes = Await(engine_, KWebClient::GetByteArrayAsync(Url("/status/204")));
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->empty());
    EXPECT_FALSE(log.Contains("Retry"));
}

TEST_F(KWebClientTest, PatchSendsNothingAndCompletesAtTheNextTurn) {
    Task<std::string> text = KWebClient::PatchStringAsync(
        Url("/echo"), KWebClient::MakeJsonContent(std::map<std::string, std::string>{}));
    Task<KWebClient::Stream> stream = KWebClient::PatchStreamAsync(Url("/echo"), std::nullopt);
    Task<KWebClient::Bytes> bytes = KWebClient::PatchByteArrayAsync(Url("/echo"), std::nullopt);
    // Even without a request to wait for, the task does not complete inside the call, so a caller
    // can attach a continuation first and have it run in a later turn, as with the other methods.
    EXPECT_FALSE(text.IsCompleted());
    engine_.Step(1.0f / 60.0f);
    ASSERT_TRUE(text.IsCompleted());
    EXPECT_EQ(text.Result(), "");
    EXPECT_EQ(Await(engine_, stream), nullptr);
    EXPECT_FALSE(Await(engine_, bytes).has_value());
    // The address points at the echo route, which counts its requests, so zero shows that none was
    // sent.
    EXPECT_EQ(requests_.load(), 0);
}

TEST_F(KWebClientTest, DefaultHeadersGoWithEveryLaterRequest) {
    KWebClient::SetDefaultHeader("X-Custom", "a");
    // Header names match regardless of case, so the values join the one set above, and the server
    // sees "a, b, c" as a single header.
    KWebClient::AddDefaultHeader("x-custom", std::vector<std::string>{"b", "c"});
    KWebClient::SetDefaultHeader(std::string(KWebClient::CONTENT_TYPE), "text/plain");
    Await(engine_, KWebClient::GetAsync(Url("/echo")));
    EXPECT_EQ(LastSeen().custom, "a, b, c");
    EXPECT_EQ(LastSeen().underscoreContentType, "text/plain");

    // The second argument matches none of the stored values, yet the whole header goes: removal
    // looks at the name only.
    KWebClient::RemoveDefaultHeader("X-CUSTOM", "ignored");
    Await(engine_, KWebClient::GetAsync(Url("/echo")));
    EXPECT_EQ(LastSeen().custom, "");

    // A space is not allowed in a header name, and a line break in a value would end the header
    // line early. Both are refused when the header is set, not when a request is sent.
    EXPECT_THROW(KWebClient::SetDefaultHeader("Bad Name", "x"), std::invalid_argument);
    EXPECT_THROW(KWebClient::AddDefaultHeader("X-Custom", "a\r\nInjected: yes"), std::invalid_argument);
}

TEST_F(KWebClientTest, BodiesAreBuiltAsJsonMultipartAndRawBytes) {
    KHttpContent dict =
        KWebClient::MakeJsonContent(std::map<std::string, std::string>{{"k", "v"}, {"a", "1"}});
    // The keys come out sorted, a before k, because std::map orders them, whatever order they were
    // written in.
    EXPECT_EQ(dict.Body, R"({"a":"1","k":"v"})");
    EXPECT_EQ(dict.MediaType, "application/json; charset=utf-8");

    KHttpContent first = KWebClient::MakeByteArrayContent({0x00, 0xFF, 0x41});
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once. The literal is split because "\xFFA" would be read as one longer hex escape.
    EXPECT_EQ(first.Body, std::string("\0\xFF"
                                      "A",
                                      3));
    EXPECT_EQ(first.MediaType, "application/octet-stream");
    // The names are set on the parts before the form is built. Name becomes the form field that
    // the server looks up, and FileName travels along with the first part.
    first.Name = "file";
    first.FileName = "a.bin";
    std::istringstream text("second part");
    KHttpContent second = KWebClient::MakeStreamContent(text);
    second.Name = "note";
    KHttpContent form = KWebClient::MakeMultiformContent({first, second});
    // Only the start is compared, which leaves the boundary text itself open.
    ASSERT_TRUE(form.MediaType.starts_with("multipart/form-data; boundary="));

    std::string files;
    server_.Server().Post("/form", [&](const httplib::Request& request, httplib::Response& response) {
        files = request.get_file_value("file").content + "|" + request.get_file_value("file").filename + "|" +
                request.get_file_value("note").content;
        response.set_content("ok", "text/plain");
    });
    // The handler fills the string before it answers, so the string is complete once the answer
    // has been awaited.
    EXPECT_EQ(Await(engine_, KWebClient::PostStringAsync(Url("/form"), form)), "ok");
    EXPECT_EQ(files, std::string("\0\xFF"
                                 "A",
                                 3) +
                         "|a.bin|second part");
}

// Uses no fixture, because the engine has to be destroyed while the server and the gate live on.
TEST(KWebClientEngineTest, AnEngineThatGoesAwayCancelsWhatIsOutstanding) {
    Testing::Gate gate;
    Testing::LocalHttpServer server;
    server.Server().Get("/silent", [&](const httplib::Request&, httplib::Response&) { gate.Pass(); });
    server.Server().Post("/silent", [&](const httplib::Request&, httplib::Response&) { gate.Pass(); });
    server.Server().Get("/echo", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("here", "text/plain");
    });
    server.Start();
    int results = 0;
    {
        Engine engine;
        KWebClient::GetStringAsync(server.Url("/silent")).ContinueWith([&](Task<std::string>) { ++results; });
        // Reports of pieces already sent may still run in the engine's last turn; the result may not.
        KWebClient::BinaryUpload(server.Url("/silent"), "text/plain", std::vector<std::uint8_t>(3'000'000, 1),
                                 [](const KUploadProgress&) {})
            .ContinueWith([&](Task<bool>) { ++results; });
        // Waits until the GET and the upload have both reached their handlers, so that both are
        // truly unanswered when the engine goes away at the end of this block.
        ASSERT_TRUE(gate.WaitForArrivals(2));
    }
    EXPECT_EQ(results, 0);
    // Opened only after the check, so no answer could have completed a task earlier. The waiting
    // handlers can now finish before the server is torn down.
    gate.Open();
    Engine next;
    // The client's shared state has to outlast the first engine: a request under a new engine
    // works as usual.
    EXPECT_EQ(Await(next, KWebClient::GetStringAsync(server.Url("/echo"))), "here");
}

} // namespace
} // namespace Kavro::Network
