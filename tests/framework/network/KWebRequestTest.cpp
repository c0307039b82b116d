/*
 * Checks how web requests are built, sent and read back, from URL joining and answer parsing to
 * full exchanges with a local server. An answer is a JSON array with a status text first and an
 * optional payload second; the plain calls return the status, the typed ones a status and a
 * payload pointer. The server fixture points the shared base URL at itself and records the last
 * request under a mutex, so tests await the answer and then compare what arrived. KWebRequest and
 * KEngineWebRequest share the convention but differ in the methods they accept and in how they
 * report failures.
 */
#include "framework/network/KWebRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "framework/network/KApiReturnStatus.h"
#include "framework/network/KEngineWebRequest.h"
#include "framework/network/KWebBase.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "tests/framework/network/NetworkTestSupport.h"
#include "tests/platform/net/LocalHttpServer.h"

namespace Kavro::Network {

struct WebPayload {
    std::int32_t a = 0;
    std::string name;
};

// The registered names are the JSON keys that the tests below expect when a payload is written and
// when it is read.
KAVRO_REGISTER_TYPE(WebPayload, "Kavro.Tests.WebPayload")
    .Field("a", &WebPayload::a)
    .Field("name", &WebPayload::name);

namespace {

using Testing::Await;

TEST(KWebBaseTest, MakeUrlJoinsPairsWithCommasAndEscapesEveryPart) {
    const std::string b = "http://host:1/api";
    // Pairs are joined with a comma and not with an ampersand, so four strings make two pairs. An
    // empty list leaves out the question mark as well.
    EXPECT_EQ(KWebBase::MakeUrl(b, "user/info", {"name", "kim", "age", "9"}),
              b + "/user/info?name=kim,age=9");
    EXPECT_EQ(KWebBase::MakeUrl(b, "user/info", {}), b + "/user/info");
    // Slashes in the method path stay as separators, while a question mark there is escaped. A
    // comma inside a value becomes %2C, since a bare one would start a new pair. Hangul is escaped
    // byte by byte in UTF-8, three bytes a syllable.
    EXPECT_EQ(KWebBase::MakeUrl(b, "a b/c?d", {"x", "1,y=2&z", "이름", "김"}),
              b + "/a%20b/c%3Fd?x=1%2Cy%3D2%26z,%EC%9D%B4%EB%A6%84=%EA%B9%80");
    // A name without a value cannot form a pair, so a list of odd length is refused.
    EXPECT_THROW(KWebBase::MakeUrl(b, "m", {"name"}), std::invalid_argument);
}

TEST(KWebBaseTest, ReadsTheStatusAndPayloadOfTheAnswerConvention) {
    struct Case {
        const char* answer;
        std::optional<std::string> status;
        bool throws;
        // Holds the expected field a of the payload; an empty value means that no payload may be
        // returned.
        std::optional<int> payloadA;
    };
    // Brackets nested 200 deep, past the reader's limit. The table below keeps only a pointer to
    // this text, so the string has to outlive it.
    std::string deep = std::string(200, '[') + std::string(200, ']');
    // Status and payload are read independently: a first element that is no string gives no
    // status, yet the payload after it is still read. Unknown keys such as extra are ignored. An
    // empty array is valid and gives neither, while an object, broken JSON or an empty text is an
    // error.
    std::vector<Case> cases = {
        {R"([""])", "", false, std::nullopt},
        {R"(["Wrong", {"a": 1, "extra": true}])", "Wrong", false, 1},
        {R"(["Exists"])", "Exists", false, std::nullopt},
        {R"([1, {"a": 2}])", std::nullopt, false, 2},
        {"[]", std::nullopt, false, std::nullopt},
        {R"({"a": 1})", std::nullopt, true, std::nullopt},
        {"not json", std::nullopt, true, std::nullopt},
        {R"(["OK", {"a": )", std::nullopt, true, std::nullopt},
        {"", std::nullopt, true, std::nullopt},
        {deep.c_str(), std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        if (c.throws) {
            EXPECT_THROW(KWebBase::ParseWebResponse(c.answer), KWebResponseError);
            // Bad text makes the plain form throw, but the typed form returns the reader's message
            // in place of the status with a null payload. Callers of the typed form have to check
            // the payload, since an error text looks like any other status.
            auto [status, payload] = KWebBase::ParseWebResponse<WebPayload>(c.answer);
            ASSERT_TRUE(status);
            EXPECT_FALSE(status->empty()) << "the generic form gives the reader's error as the status";
            EXPECT_EQ(payload, nullptr);
            continue;
        }
        EXPECT_EQ(KWebBase::ParseWebResponse(c.answer), c.status);
        auto [status, payload] = KWebBase::ParseWebResponse<WebPayload>(c.answer);
        EXPECT_EQ(status, c.status);
        if (c.payloadA) {
            ASSERT_NE(payload, nullptr);
            EXPECT_EQ(payload->a, *c.payloadA);
        } else {
            EXPECT_EQ(payload, nullptr);
        }
    }
    EXPECT_EQ(*KWebBase::ParseWebResponse(R"([""])"), KApiReturnStatus::OK);
    auto [status, payload] = KWebBase::ParseWebResponse<WebPayload>("not json");
    EXPECT_NE(status->find("parse error"), std::string::npos) << *status;
    EXPECT_NE(KWebBase::ParseWebResponse<WebPayload>(deep).first->find("deeper than 64"), std::string::npos);
    // A depth of exactly 64 is still accepted; the message above speaks of texts deeper than 64.
    EXPECT_NO_THROW(KWebBase::ParseWebResponse(std::string(64, '[') + std::string(64, ']')));
}

// A REST service of the convention on 127.0.0.1: records what it was sent, answers ["Exists"]
// with a payload for /user/info, the status body for /status/N, and text that is not JSON for /text.
class KWebRequestTest : public testing::Test {
protected:
    KWebRequestTest() {
        savedBase_ = KWebBase::BaseUrl();
        auto& s = server_.Server();
        auto record = [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(mutex_);
                method_ = request.method;
                // The raw target keeps its percent signs and commas, so tests can compare the
                // escaping as it was sent.
                target_ = request.target;
                // The server takes multipart bodies apart into their sections.
                body_ = request.is_multipart_form_data() ? "file=" + request.get_file_value("file").content +
                                                               "|" + request.get_file_value("file").filename
                                                         : request.body;
                contentType_ = request.get_header_value("Content-Type");
                // Only the user/info routes use this handler, so the count leaves out requests to
                // the status, silent and text routes.
                ++requests_;
            }
            response.set_content(R"(["Exists", {"a": 7, "name": "김"}])", "application/json");
        };
        s.Get("/api/user/info", record);
        s.Delete("/api/user/info", record);
        s.Post("/api/user/info", record);
        s.Put("/api/user/info", record);
        s.Get(R"(/api/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            // The number captured from the path becomes the status, so status/404 answers 404 with
            // a JSON body.
            response.status = std::stoi(request.matches[1]);
            response.set_content(R"(["Error"])", "application/json");
        });
        // Gives no answer until the gate opens, which lets a test run into its time limit.
        s.Get("/api/silent", [this](const httplib::Request&, httplib::Response&) { gate_.Pass(); });
        s.Get("/api/text", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html>oops</html>", "text/html");
        });
        server_.Start();
        // The base URL can be set only after the start, when the server's port is known.
        KWebBase::SetBaseUrl(server_.Url("/api"));
    }
    ~KWebRequestTest() override {
        // A handler may still be waiting for the silent route, and the server cannot finish before
        // it returns. The base URL and the request settings are static, so they are put back for
        // later tests.
        gate_.Open();
        KWebBase::SetBaseUrl(savedBase_);
        KEngineWebRequest::SetRequestSetting(KWebClient::NRequestSetting{});
    }

    std::string Target() {
        std::lock_guard lock(mutex_);
        return target_;
    }

    Engine engine_;
    Testing::LocalHttpServer server_;
    Testing::Gate gate_;
    std::mutex mutex_;
    std::string method_, target_, body_, contentType_;
    std::atomic<int> requests_{0};
    std::string savedBase_;
};

TEST_F(KWebRequestTest, GetAndDeleteSendPairsInTheAddressAndReadTheStatus) {
    for (auto method : {eWebRequestMethod::Get, eWebRequestMethod::Delete}) {
        EXPECT_EQ(
            Await(engine_, KWebRequest::SendWebMessage(method, "user/info", {"name", "kim", "age", "9"})),
            "Exists");
        EXPECT_EQ(Target(), "/api/user/info?name=kim,age=9");
        auto [status, payload] =
            Await(engine_, KWebRequest::SendWebMessage<WebPayload>(method, "user/info", {}));
        EXPECT_EQ(status, "Exists");
        ASSERT_NE(payload, nullptr);
        EXPECT_EQ(payload->a, 7);
        EXPECT_EQ(payload->name, "김");
    }
    // Holds the method of the last request only, and the loop ends with Delete.
    EXPECT_EQ(method_, "DELETE");
}

TEST_F(KWebRequestTest, PostAndPutSendDataAsJson) {
    WebPayload data;
    data.a = 3;
    data.name = "이";
    EXPECT_EQ(Await(engine_, KWebRequest::SendWebMessage(eWebRequestMethod::Post, "user/info", data)),
              "Exists");
    EXPECT_EQ(method_, "POST");
    // Fields appear in the order of their registration, and Hangul is written as plain UTF-8
    // without escapes.
    EXPECT_EQ(body_, R"({"a":3,"name":"이"})");
    EXPECT_EQ(contentType_, "application/json; charset=utf-8");
    // A map needs no registered type: its keys become the names of a JSON object.
    std::map<std::string, std::string> fields{{"id", "kim"}};
    auto [status, payload] =
        Await(engine_, KWebRequest::SendWebMessage<WebPayload>(eWebRequestMethod::Put, "user/info", fields));
    EXPECT_EQ(status, "Exists");
    EXPECT_EQ(payload->a, 7);
    EXPECT_EQ(method_, "PUT");
    EXPECT_EQ(body_, R"({"id":"kim"})");
}

TEST_F(KWebRequestTest, OtherMethodsAreWrongUseAndFailedAnswersFailToRead) {
    // A call with pairs accepts only Get and Delete. Post belongs to the form that takes data, so
    // here it is turned down like Head and Options.
    for (auto method : {eWebRequestMethod::Head, eWebRequestMethod::Post, eWebRequestMethod::Options}) {
        EXPECT_EQ(Await(engine_, KWebRequest::SendWebMessage(method, "user/info", {"a", "1"})), "WrongUse");
        auto [status, payload] =
            Await(engine_, KWebRequest::SendWebMessage<WebPayload>(method, "user/info", {}));
        EXPECT_EQ(status, "WrongUse");
        EXPECT_EQ(payload, nullptr);
    }
    // The reverse case: Get cannot carry a data object.
    EXPECT_EQ(Await(engine_, KWebRequest::SendWebMessage(eWebRequestMethod::Get, "user/info", WebPayload{})),
              "WrongUse");
    // Wrong use is settled before anything is sent, so none of the calls above may have reached
    // the server.
    EXPECT_EQ(requests_.load(), 0);

    // KWebClient turns a 500 into the empty text, which is no JSON array; PATCH is never sent.
    LogCapture log;
    EXPECT_THROW(Await(engine_, KWebRequest::SendWebMessage(eWebRequestMethod::Get, "status/500", {})),
                 KWebResponseError);
    // The line appears once although the server answers each try with 500, so the number of
    // retries is limited.
    EXPECT_EQ(log.Count(LogLevel::Info, "GetAsync : Retry..?"), 1);
    EXPECT_THROW(
        Await(engine_, KWebRequest::SendWebMessage(eWebRequestMethod::Patch, "user/info", WebPayload{})),
        KWebResponseError);
    // The route sends HTML with status 200. The exchange itself succeeds, and the failure appears
    // only on reading, as a status text from the typed form.
    auto [status, payload] =
        Await(engine_, KWebRequest::SendWebMessage<WebPayload>(eWebRequestMethod::Get, "text", {}));
    EXPECT_NE(status->find("parse error"), std::string::npos);
    EXPECT_EQ(payload, nullptr);
    // The odd list fails while the address is built, and the exception reaches the caller through
    // the awaited task.
    EXPECT_THROW(Await(engine_, KWebRequest::SendWebMessage(eWebRequestMethod::Get, "user/info",
                                                            std::vector<std::string>{"odd"})),
                 std::invalid_argument);
}

TEST_F(KWebRequestTest, EngineRequestsSendFormsMultipartAndPutBodies) {
    using M = eWebRequestMethod;
    struct Case {
        const char* name;
        // Each request is wrapped in a function, so it is sent only when its case runs. Were they
        // all sent while the table is built, the fixture would hold just the last one.
        std::function<Task<std::string>()> send;
        const char* method;
        std::string body;
        // Only the start is compared, as a charset or boundary may follow. The empty text of the
        // GET case matches any header.
        std::string contentTypeStart;
        std::string target;
    };
    // The content ends in a line break and two dashes, which is how a multipart delimiter begins.
    // It has to arrive unchanged, showing that only the full boundary separates sections.
    std::vector<KMultipartFormSection> sections{{"file", "bytes\r\n--", "a.txt", "text/plain"}};
    std::string boundary = "fixedBoundary01";
    std::vector<Case> cases = {
        {"GET with pairs",
         [] {
             return KEngineWebRequest::SendWebMessageText(M::Get, "user/info", {"q", "1"});
         },
         "GET", "", "", "/api/user/info?q=1"},
        {"POST with pairs",
         [] {
             return KEngineWebRequest::SendWebMessageText(M::Post, "user/info", {"a=1&b=2", "x"});
         },
         "POST", "a=1&b=2", "application/x-www-form-urlencoded", "/api/user/info?a%3D1%26b%3D2=x"},
        {"POST of form fields",
         [] {
             return KEngineWebRequest::SendWebMessageText(
                 M::Post, "user/info", std::map<std::string, std::string>{{"id", "김 1"}}, {});
         },
         "POST", "id=%EA%B9%80%201", "application/x-www-form-urlencoded", "/api/user/info"},
        {"multipart with a given boundary",
         [&] {
             return KEngineWebRequest::SendWebMessageText(
                 M::Post, "user/info", sections, std::vector<std::uint8_t>(boundary.begin(), boundary.end()));
         },
         "POST", "file=bytes\r\n--|a.txt", "multipart/form-data; boundary=fixedBoundary01", "/api/user/info"},
        {"PUT of a text",
         [] { return KEngineWebRequest::SendWebMessageText(M::Put, "user/info", std::string("본문"), {}); },
         "PUT", "본문", "text/plain", "/api/user/info"},
        {"PUT of bytes",
         [] {
             return KEngineWebRequest::SendWebMessageText(M::Put, "user/info",
                                                          std::vector<std::uint8_t>{0, 1, 2}, {});
         },
         "PUT", std::string("\0\1\2", 3), "application/octet-stream", "/api/user/info"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Await(engine_, c.send()), R"(["Exists", {"a": 7, "name": "김"}])");
        // Taken only after the answer has arrived. Holding it while waiting would block the
        // server's handler, which needs the same lock to record the request.
        std::lock_guard lock(mutex_);
        EXPECT_EQ(method_, c.method);
        EXPECT_EQ(body_, c.body);
        EXPECT_TRUE(contentType_.starts_with(c.contentTypeStart)) << contentType_;
        EXPECT_EQ(target_, c.target);
    }
    // With an empty boundary argument the request makes up its own, so only the part of the header
    // before it can be compared.
    auto multipart = KEngineWebRequest::SendWebMessageText(M::Post, "user/info", sections, {});
    EXPECT_EQ(Await(engine_, multipart), R"(["Exists", {"a": 7, "name": "김"}])");
    EXPECT_TRUE(contentType_.starts_with("multipart/form-data; boundary=")) << "a boundary of its own";
}

TEST_F(KWebRequestTest, EngineRequestsRefuseWhatTheyCannotBuildAndReportConnectionErrors) {
    using M = eWebRequestMethod;
    // Delete and Patch give an empty text without an exception and without a request. A body of a
    // kind that the method does not take, such as a text for Post or form fields for Put, throws
    // instead.
    EXPECT_EQ(Await(engine_, KEngineWebRequest::SendWebMessageText(M::Delete, "user/info", {"a", "1"})), "");
    EXPECT_EQ(
        Await(engine_, KEngineWebRequest::SendWebMessageText(M::Patch, "user/info", std::string("x"), {})),
        "");
    EXPECT_EQ(requests_.load(), 0);
    EXPECT_THROW(
        Await(engine_, KEngineWebRequest::SendWebMessageText(M::Post, "user/info", std::string("x"), {})),
        std::invalid_argument);
    EXPECT_THROW(Await(engine_, KEngineWebRequest::SendWebMessageText(
                                    M::Put, "user/info", std::map<std::string, std::string>{}, {})),
                 std::invalid_argument);
    // The boundary "bound" also occurs inside the content, where a receiver would take it for the
    // end of the section, so the request is refused before it is sent.
    std::vector<KMultipartFormSection> clash{{"f", "holds the bound inside", "", ""}};
    std::string bound = "bound";
    EXPECT_THROW(Await(engine_, KEngineWebRequest::SendWebMessageText(
                                    M::Post, "user/info", clash,
                                    std::vector<std::uint8_t>(bound.begin(), bound.end()))),
                 std::invalid_argument);

    // An error status still gives its body; a server that never answers, and a refused
    // connection, give none and an error line.
    EXPECT_EQ(Await(engine_, KEngineWebRequest::SendWebMessage(M::Get, "status/404", {})), "Error");
    LogCapture log;
    KWebClient::NRequestSetting quick;
    // The silent route holds its answer at the gate until the fixture is destroyed, so this limit
    // is what ends the wait.
    quick.TotalTimeout = std::chrono::milliseconds(200);
    KEngineWebRequest::SetRequestSetting(quick);
    EXPECT_EQ(Await(engine_, KEngineWebRequest::SendWebMessageText(M::Get, "silent", {})), "");
    EXPECT_TRUE(log.Contains("timed out"));
    // From here on nothing listens at the base address, and the remaining calls meet a refused
    // connection.
    KWebBase::SetBaseUrl("http://127.0.0.1:" + std::to_string(Testing::ClosedPort()) + "/api");
    EXPECT_FALSE(Await(engine_, KEngineWebRequest::SendWebRequest(HttpRequest::Get(KWebBase::BaseUrl()))));
    bool errorLine = false;
    // The search text leaves out the first letter, so the message may spell it as a capital or a
    // small one.
    for (const auto& entry : log.Entries())
        errorLine =
            errorLine || (entry.level == LogLevel::Error && entry.text.find("onnect") != std::string::npos);
    EXPECT_TRUE(errorLine);
    // Without an answer there is nothing to parse: the plain form throws, and the typed form below
    // returns the message as its status with a null payload.
    EXPECT_THROW(Await(engine_, KEngineWebRequest::SendWebMessage(M::Get, "user/info", {})),
                 KWebResponseError);
    auto [status, payload] =
        Await(engine_, KEngineWebRequest::SendWebMessage<WebPayload>(M::Get, "user/info", {}));
    EXPECT_TRUE(status && !status->empty());
    EXPECT_EQ(payload, nullptr);
}

TEST_F(KWebRequestTest, EngineRequestsReadTheAnswerConvention) {
    // The typed call turns the same answer into a status and a payload object, here for a request
    // with one pair in its address.
    auto [status, payload] =
        Await(engine_,
              KEngineWebRequest::SendWebMessage<WebPayload>(eWebRequestMethod::Get, "user/info", {"a", "b"}));
    EXPECT_EQ(status, "Exists");
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->name, "김");
    // A PUT of plain text is read by the same rules; what was sent has no influence on how the
    // answer is parsed.
    EXPECT_EQ(Await(engine_, KEngineWebRequest::SendWebMessage(eWebRequestMethod::Put, "user/info",
                                                               std::string("x"), {})),
              "Exists");
}

} // namespace
} // namespace Kavro::Network
