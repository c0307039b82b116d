#include "platform/net/HttpClient.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/platform/net/NetTestHelpers.h"
#include "tests/support/DroppingHttpServer.h"

namespace Kavro {
namespace {

using namespace std::chrono_literals;
using Testing::ClosedPort;
using Testing::Gate;
using Testing::LocalHttpServer;
using Testing::StepUntil;

// What a continuation saw, and on which thread it ran.
struct Outcome {
    // Empty until the continuation has run, so a reply not yet delivered differs from one
    // delivered with an error.
    std::optional<HttpResponse> response;
    // Compared with Engine::MainThreadId() to show that the continuation did not run on a transfer
    // thread.
    int threadId = 0;
};

// Used as a StepUntil condition, so it is called between engine steps on the thread that also runs
// the continuations; the outcomes need no lock.
bool AllDone(const std::vector<Outcome>& outcomes) {
    for (const auto& o : outcomes)
        if (!o.response) return false;
    return true;
}

// The continuation keeps a reference to `outcome`, so that object must stay at its address until
// the reply is delivered. Tests with many requests size their vector before the first call, since
// growing it later would move the elements.
void Capture(const Task<HttpResponse>& task, Outcome& outcome) {
    task.ContinueWith([&outcome](Task<HttpResponse> done) {
        outcome.threadId = CurrentThreadId();
        outcome.response = done.Result();
    });
}

// Server with the routes shared by most tests. The handlers capture `this` and use the gates, the
// mutex and the strings, so the server has to be stopped before those members are destroyed.
class HttpClientTest : public testing::Test {
protected:
    HttpClientTest() {
        auto& s = server_.Server();
        s.Post("/form", [this](const httplib::Request& request, httplib::Response& response) {
            // Handlers run on the server's threads, so the received request is stored under the
            // lock.
            std::lock_guard lock(mutex_);
            receivedBody_ = request.body;
            receivedContentType_ = request.get_header_value("Content-Type");
            response.set_content("받았어요 OK & done", "text/plain; charset=utf-8");
        });
        // Sends the field `i` back, so a test can tell whether a reply reached the request it
        // belongs to.
        s.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("echo:" + request.get_param_value("i"), "text/plain");
        });
        s.Get("/fail", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content(R"({"status":500,"error":"서버 오류"})", "application/json");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no such page", "text/plain");
        });
        // Held until the fixture is torn down unless a test opens slow_, which makes the client's
        // own time-out end the request.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            slow_.Pass();
            response.set_content("late", "text/plain");
        });
        // Has a gate apart from /slow, so a test can wait until a request has reached the server
        // and then cancel it while it is unanswered.
        s.Get("/hold", [this](const httplib::Request&, httplib::Response& response) {
            hold_.Pass();
            response.set_content("held", "text/plain");
        });
        // 4096 bytes, enough to exceed the 1000-byte limit that one request sets below.
        s.Get("/big", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(4096, 'x'), "application/octet-stream");
        });
        // The header promises gzip but the body is plain text, so decoding fails after a good
        // status line has arrived.
        s.Get("/bad-gzip", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Encoding", "gzip");
            response.set_content("this is not gzip data", "application/octet-stream");
        });
        // The port is chosen here; Url() gives no usable address before this call.
        server_.Start();
    }
    ~HttpClientTest() override {
        // The gates open before Stop(), which joins the listening thread and so waits for running
        // handlers. A handler still in Pass() would otherwise hold the teardown for up to the
        // gate's 10 s.
        slow_.Open();
        hold_.Open();
        server_.Stop();
    }

    std::string ReceivedBody() {
        std::lock_guard lock(mutex_);
        return receivedBody_;
    }

    LocalHttpServer server_;
    Gate slow_;
    Gate hold_;
    // Guards the two received strings below, which a server thread writes.
    std::mutex mutex_;
    std::string receivedBody_;
    std::string receivedContentType_;
};

// Follows one form through the whole path and checks both ends: the fields the server decodes and
// the response the continuation gets.
TEST_F(HttpClientTest, PostsFormFieldsInOrderAndDeliversTheReplyOnTheMainThread) {
    LogCapture log;
    Engine engine;
    HttpClient client;
    HttpForm form;
    // The values hold the characters that form encoding has to escape, plus Korean text. If the
    // `&` in loginPw went out raw, the server would see two fields instead of one. The empty value
    // must still arrive as a field of its own.
    form.Add("gameNo", 2)
        .Add("loginId", "김하늘 학생")
        .Add("loginPw", "a&b=c+d%20e?f")
        .Add("메모", "한글, 기호 & = + % / #")
        .Add("empty", "");

    Outcome outcome;
    Capture(client.PostForm(server_.Url("/form"), form), outcome);
    // The reply is complete once the client is idle, but it waits for the next engine step.
    ASSERT_TRUE(client.WaitForIdle(10s));
    // WaitForIdle does not run continuations itself; without a Step the outcome is still empty.
    EXPECT_FALSE(outcome.response);
    engine.Step(1.0f / 60.0f);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.threadId, engine.MainThreadId());

    const HttpResponse& response = *outcome.response;
    EXPECT_EQ(response.error, HttpErrorKind::None) << response.errorMessage;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.Text(), "받았어요 OK & done");
    // The odd capitals show that header lookup ignores case.
    EXPECT_EQ(response.Header("content-TYPE"), "text/plain; charset=utf-8");

    // The fields as the server decodes them, in the order they were added.
    EXPECT_EQ(receivedContentType_, "application/x-www-form-urlencoded");
    std::vector<std::pair<std::string, std::string>> received;
    // Splits at `&` and then at the first `=` before decoding. Decoding first would turn escaped
    // separators inside a value into real ones. The `true` argument makes decode_url read `+` as a
    // space, as form encoding requires.
    httplib::detail::split(receivedBody_.data(), receivedBody_.data() + receivedBody_.size(), '&',
                           [&](const char* b, const char* e) {
                               std::string pair(b, e);
                               auto eq = pair.find('=');
                               received.emplace_back(httplib::detail::decode_url(pair.substr(0, eq), true),
                                                     httplib::detail::decode_url(pair.substr(eq + 1), true));
                           });
    EXPECT_EQ(received, form.Fields());
    // Nothing is logged, least of all the password.
    EXPECT_TRUE(log.Entries().empty());
}

// Sorts failures into three kinds. Protocol means the server answered with an error status, and
// its body is kept; Connection means no usable answer came, with status 0; DataProcessing means a
// 200 arrived but its body could not be delivered.
TEST_F(HttpClientTest, TellsConnectionProtocolAndDataFailuresApart) {
    struct Case {
        const char* name;
        HttpRequest request;
        HttpErrorKind error;
        int status;
        std::string body;
    };
    auto get = [&](const std::string& path) { return HttpRequest::Get(server_.Url(path)); };
    HttpRequest slow = get("/slow");
    // Far below the gate's 10 s hold, so the time-out is what ends the request.
    slow.totalTimeout = 200ms;
    HttpRequest big = get("/big");
    big.maxResponseBytes = 1000;
    // The unsupported scheme and the malformed address are reported through the response like
    // network failures, while the bad arguments in RejectsRequestsItCannotSend throw from Send.
    const std::vector<Case> cases = {
        {"500 keeps its body", get("/fail"), HttpErrorKind::Protocol, 500,
         R"({"status":500,"error":"서버 오류"})"},
        {"404", get("/missing"), HttpErrorKind::Protocol, 404, "no such page"},
        {"refused", HttpRequest::Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"),
         HttpErrorKind::Connection, 0, ""},
        {"time-out", slow, HttpErrorKind::Connection, 0, ""},
        {"unsupported scheme", HttpRequest::Get("ftp://127.0.0.1/"), HttpErrorKind::Connection, 0, ""},
        {"malformed address", HttpRequest::Get("http://[::1"), HttpErrorKind::Connection, 0, ""},
        {"body over the limit", big, HttpErrorKind::DataProcessing, 200, ""},
        {"undecodable encoding", get("/bad-gzip"), HttpErrorKind::DataProcessing, 200, ""},
    };

    LogCapture log;
    Engine engine;
    HttpClient client;
    std::vector<Outcome> outcomes(cases.size());
    // All cases are in flight together, so the wait lasts as long as the slowest one, not the sum.
    for (std::size_t i = 0; i < cases.size(); ++i)
        Capture(client.Send(cases[i].request), outcomes[i]);
    ASSERT_TRUE(StepUntil(engine, [&] { return AllDone(outcomes); }));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const HttpResponse& response = *outcomes[i].response;
        EXPECT_EQ(response.error, c.error)
            << c.name << ": " << ToString(response.error) << " " << response.errorMessage;
        EXPECT_EQ(response.status, c.status) << c.name;
        EXPECT_FALSE(response.errorMessage.empty()) << c.name;
        EXPECT_FALSE(response.cancelled) << c.name;
        // The body is compared for error statuses alone; the other rows leave their `body` column
        // empty and unchecked.
        if (c.error == HttpErrorKind::Protocol) {
            EXPECT_EQ(response.Text(), c.body) << c.name;
        }
    }
    // Index 0 is the /fail row, so a case inserted above it would break this check. The message
    // joins the status code and its reason phrase.
    EXPECT_EQ(outcomes[0].response->errorMessage, "HTTP 500 Internal Server Error");
    EXPECT_TRUE(log.Entries().empty());
}

// A server that reads a request on a kept-alive connection and closes it without answering. The
// transfer library re-sends such a request on a new connection when the connection was reused:
// by default each request has a connection of its own and reaches the server once.
TEST(HttpClientAtMostOnce, ADroppedKeptAliveConnectionIsNotSentAgain) {
    struct Case {
        const char* name;
        bool reuse;
        // How often the server sees the second request: 1 when it is sent once, 2 when it is sent
        // again on a new connection.
        int arrivalsOfSecond;
    };
    const std::vector<Case> cases = {{"default", false, 1}, {"connection reuse on", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first request is answered (its connection kept alive); every later one is dropped.
        SorvaneTests::DroppingHttpServer server([](int number, const std::string&) { return number == 1; });
        Engine engine;
        HttpClient client;
        auto post = [&](const std::string& path) {
            HttpRequest request = HttpRequest::PostForm(server.Url() + "/" + path, HttpForm().Add("n", 1));
            // Set on both requests, so that the first can leave behind a connection for the second
            // to pick up.
            request.reuseConnection = c.reuse;
            return client.Send(std::move(request));
        };
        Outcome first, second;
        Capture(post("first"), first);
        // The first reply must be in before the second request is made; otherwise there is no idle
        // connection to reuse.
        ASSERT_TRUE(StepUntil(engine, [&] { return first.response.has_value(); }));
        EXPECT_EQ(first.response->error, HttpErrorKind::None) << first.response->errorMessage;
        Capture(post("second"), second);
        ASSERT_TRUE(StepUntil(engine, [&] { return second.response.has_value(); }));
        // Both cases end in the same error, because with reuse on the repeated request is dropped
        // too. The arrival count is what tells them apart.
        EXPECT_EQ(second.response->error, HttpErrorKind::Connection);
        EXPECT_EQ(server.Count("/second"), c.arrivalsOfSecond);
    }
}

// Uses 307, which keeps the method and body when followed, so the target is a POST route and would
// receive the form with its password. Following must therefore be asked for.
TEST_F(HttpClientTest, RedirectsAreReturnedUnlessFollowingIsAskedFor) {
    // Incremented on server threads and read by the test, hence atomic.
    std::atomic<int> loops{0}, landed{0};
    server_.Server().Post("/loop", [&](const httplib::Request&, httplib::Response& response) {
        ++loops;
        response.status = 307;
        response.set_header("Location", "/loop");
    });
    server_.Server().Post("/moved", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 307;
        response.set_header("Location", "/landed");
    });
    server_.Server().Post("/landed", [&](const httplib::Request&, httplib::Response& response) {
        ++landed;
        response.set_content("landed", "text/plain");
    });
    Engine engine;
    HttpClient client;
    // Sends one request and steps until its reply is in, so calls run strictly one after another.
    // If no reply comes, the failure is recorded and a default HttpResponse is returned, which
    // spares callers a check on the optional.
    auto send = [&](const std::string& path, bool follow) {
        HttpRequest request = HttpRequest::PostForm(server_.Url(path), HttpForm().Add("loginPw", "secret"));
        request.followRedirects = follow;
        Outcome outcome;
        Capture(client.Send(std::move(request)), outcome);
        EXPECT_TRUE(StepUntil(engine, [&] { return outcome.response.has_value(); }));
        return outcome.response.value_or(HttpResponse{});
    };

    HttpResponse notFollowed = send("/moved", false);
    // A redirect that is not followed counts as a normal reply, not a Protocol error.
    EXPECT_EQ(notFollowed.error, HttpErrorKind::None);
    EXPECT_EQ(notFollowed.status, 307);
    EXPECT_EQ(notFollowed.Header("Location"), "/landed");
    EXPECT_EQ(landed, 0);
    // The reply is ignored; one arrival at a route that redirects to itself proves that nothing
    // was followed.
    send("/loop", false);
    EXPECT_EQ(loops, 1);

    HttpResponse followed = send("/moved", true);
    EXPECT_EQ(followed.status, 200);
    // Still 0 after the first /moved request, so this single arrival comes from the followed one.
    EXPECT_EQ(landed, 1);
}

// Each of the 48 requests carries its own number and must get that number back, which would expose
// replies delivered to the wrong task.
TEST_F(HttpClientTest, RunsManyRequestsAtOnce) {
    Engine engine;
    HttpClient client;
    constexpr int count = 48;
    std::vector<Outcome> outcomes(count);
    for (int i = 0; i < count; ++i)
        Capture(client.PostForm(server_.Url("/echo"), HttpForm().Add("i", i)), outcomes[i]);
    ASSERT_TRUE(StepUntil(engine, [&] { return AllDone(outcomes); }));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(outcomes[i].response->error, HttpErrorKind::None)
            << i << " " << outcomes[i].response->errorMessage;
        EXPECT_EQ(outcomes[i].response->Text(), "echo:" + std::to_string(i));
        EXPECT_EQ(outcomes[i].threadId, engine.MainThreadId());
    }
}

// Requests cut off by the client's destructor still complete their tasks, marked as cancelled, on
// a later engine step.
TEST_F(HttpClientTest, DestroyingTheClientCancelsRequestsInFlight) {
    Engine engine;
    auto client = std::make_unique<HttpClient>();
    Outcome held;
    Outcome queued;
    Capture(client->Send(HttpRequest::Get(server_.Url("/hold"))), held);
    // Makes sure the first request has reached the server. The second is sent without such a wait,
    // so the client is destroyed while that one may be at any stage.
    ASSERT_TRUE(hold_.WaitForArrivals(1));
    Capture(client->Send(HttpRequest::Get(server_.Url("/hold"))), queued);
    client.reset();

    // The client is already gone here; the engine alone delivers both outcomes.
    ASSERT_TRUE(StepUntil(engine, [&] { return held.response && queued.response; }));
    for (const Outcome* o : {&held, &queued}) {
        EXPECT_EQ(o->response->error, HttpErrorKind::Connection);
        EXPECT_EQ(o->response->errorMessage, "cancelled");
        EXPECT_TRUE(o->response->cancelled);
        EXPECT_EQ(o->threadId, engine.MainThreadId());
    }
}

TEST_F(HttpClientTest, CancelAllLeavesTheClientUsable) {
    Engine engine;
    HttpClient client;
    Outcome held;
    Capture(client.Send(HttpRequest::Get(server_.Url("/hold"))), held);
    ASSERT_TRUE(hold_.WaitForArrivals(1));
    client.CancelAll();
    // The count drops at once, before any engine step, although the held continuation has not run
    // yet.
    EXPECT_EQ(client.PendingCount(), 0u);

    Outcome next;
    Capture(client.PostForm(server_.Url("/echo"), HttpForm().Add("i", 7)), next);
    // hold_ is never opened in this test, so the held reply comes from the cancellation and not
    // from the server.
    ASSERT_TRUE(StepUntil(engine, [&] { return held.response && next.response; }));
    EXPECT_TRUE(held.response->cancelled);
    EXPECT_EQ(next.response->Text(), "echo:7");
}

// RTLD_NOLOAD makes dlopen return a handle only if the library is already in the process, so
// asking does not load it. A successful call adds a reference, which dlclose gives back.
bool CurlIsLoaded() {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (library) dlclose(library);
    return library != nullptr;
}

// libcurl is loaded by the first request, not by making a client: a program pays for it (and
// the libraries it brings) only once it talks to a server.
TEST_F(HttpClientTest, LoadsLibcurlOnTheFirstRequest) {
    // Loading is process-wide, so the check has meaning only while no earlier test has sent a
    // request.
    if (CurlIsLoaded()) GTEST_SKIP() << "an earlier test in this process loaded libcurl";
    Engine engine;
    {
        // Making, cancelling, waiting on and destroying an idle client must not load the library
        // either. With nothing pending, even a zero wait reports idle.
        HttpClient idle;
        idle.CancelAll();
        EXPECT_TRUE(idle.WaitForIdle(0ms));
    }
    HttpClient client;
    EXPECT_FALSE(CurlIsLoaded());
    Outcome outcome;
    Capture(client.PostForm(server_.Url("/echo"), HttpForm().Add("i", 3)), outcome);
    ASSERT_TRUE(StepUntil(engine, [&] { return outcome.response.has_value(); }));
    EXPECT_EQ(outcome.response->Text(), "echo:3");
    EXPECT_TRUE(CurlIsLoaded());
}

// Destroys the engine while its request is held at the server, then checks that the late reply
// reaches neither the old continuation nor the next engine.
TEST_F(HttpClientTest, AnEngineGoneBeforeTheReplyRunsNoContinuation) {
    HttpClient client;
    bool ran = false;
    {
        Engine engine;
        client.Send(HttpRequest::Get(server_.Url("/hold"))).ContinueWith([&](Task<HttpResponse>) {
            ran = true;
        });
        ASSERT_TRUE(hold_.WaitForArrivals(1));
    }
    // The request stops counting as pending when its engine goes, even though the server handler
    // is still blocked.
    EXPECT_EQ(client.PendingCount(), 0u);
    hold_.Open();
    EXPECT_FALSE(ran);

    // The client goes on serving the next engine.
    Engine engine;
    Outcome next;
    Capture(client.PostForm(server_.Url("/echo"), HttpForm().Add("i", 1)), next);
    ASSERT_TRUE(StepUntil(engine, [&] { return next.response.has_value(); }));
    EXPECT_EQ(next.response->Text(), "echo:1");
    // Checked again after the second engine has stepped, since a leftover reply could have been
    // delivered by those steps.
    EXPECT_FALSE(ran);
}

// These errors are thrown by Send itself and never reach a task.
TEST(HttpClient, RejectsRequestsItCannotSend) {
    HttpClient client;
    EXPECT_THROW(client.Send(HttpRequest::Get("http://127.0.0.1:1/")), std::logic_error); // no engine

    Engine engine;
    // Five copies of a well-formed request, each spoiled in one field, so every throw has a single
    // cause.
    std::vector<HttpRequest> bad(5, HttpRequest::Get("http://127.0.0.1:1/"));
    bad[0].method = "";
    bad[1].method = "GE T";
    // A line break in a value would end the header and start another one.
    bad[2].headers = {{"X-Name", "a\r\nInjected: yes"}};
    bad[3].headers = {{"Bad Name", "x"}};
    bad[4].totalTimeout = -1ms;
    for (auto& request : bad)
        EXPECT_THROW(client.Send(request), std::invalid_argument);
    // A rejected request leaves nothing behind that WaitForIdle would have to wait for.
    EXPECT_EQ(client.PendingCount(), 0u);
}

// Certificates: one the client does not trust fails as a Connection error; trusting its CA file
// makes the same exchange succeed, with verification still on.
TEST(HttpClientTls, VerifiesServerCertificates) {
    // Process and thread id keep test runs that happen at the same time out of each other's
    // directory.
    auto dir = std::filesystem::temp_directory_path() /
               ("kavro-http-tls-" + std::to_string(::getpid()) + "-" + std::to_string(CurrentThreadId()));
    std::filesystem::create_directories(dir);
    std::string cert = (dir / "cert.pem").string();
    std::string key = (dir / "key.pem").string();
    std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                          "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                          key + "' -out '" + cert + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "openssl could not make a test certificate";
    }

    LocalHttpServer server(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
    server.Server().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("secure hello", "text/plain");
    });
    server.Start();

    Engine engine;
    HttpClient client;
    Outcome untrusted;
    Outcome trusted;
    Capture(client.Send(HttpRequest::Get(server.Url("/hello", "https"))), untrusted);
    // A self-signed certificate is its own issuer, so the same file serves as the CA bundle.
    HttpRequest pinned = HttpRequest::Get(server.Url("/hello", "https"));
    pinned.caBundlePath = cert;
    Capture(client.Send(pinned), trusted);
    // The result is kept and asserted later: a failed ASSERT returns at once and would leave the
    // directory behind. The certificate file must also stay in place until both requests are done.
    bool done = StepUntil(engine, [&] { return untrusted.response && trusted.response; });
    server.Stop();
    std::filesystem::remove_all(dir);

    ASSERT_TRUE(done);
    EXPECT_EQ(untrusted.response->error, HttpErrorKind::Connection);
    // The TLS handshake fails before any HTTP reply, so there is no status.
    EXPECT_EQ(untrusted.response->status, 0);
    EXPECT_EQ(trusted.response->error, HttpErrorKind::None) << trusted.response->errorMessage;
    EXPECT_EQ(trusted.response->Text(), "secure hello");
}

} // namespace
} // namespace Kavro
