// The client against servers that misbehave: redirects, dropped kept-alive connections and
// replies nested deeper than any reply of the protocol. No reply may crash the game, send a
// request anywhere but the game server, or make one attempt reach the server twice.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "tests/server/client/NetworkManagerTestSupport.h"
#include "tests/support/DroppingHttpServer.h"

namespace NetworkManagerTests {
namespace {

using NetworkManagerHostileServer = ClientTest;

TEST_F(NetworkManagerHostileServer, ARedirectIsAFailedAttemptAndIsNeverFollowed) {
    struct Case {
        const char* name;
        int status;
        std::string location;
    };
    const std::vector<Case> cases = {
        {"307 elsewhere", 307, canned.Url() + "/api/elsewhere"},
        {"308 elsewhere", 308, canned.Url() + "/api/elsewhere"},
        {"302 elsewhere", 302, canned.Url() + "/api/elsewhere"},
        {"307 loop", 307, canned.Url() + "/api/game/login"},
    };
    int posts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkManager::ResetState();
        NetworkManager::OnRequestSent = [this](const std::string& path) { sent.push_back(path); };
        sent.clear();
        canned.Answer("game/login", c.status, "", c.location);
        Kavro::LogCapture log;
        Type("pupil01", "my-password");
        NetworkManager::AndroidLogin(false);
        Settle();
        posts += 61;
        EXPECT_EQ(Sent("game/login"), 61);
        EXPECT_EQ(canned.Count("game/login"), posts) << "one post per attempt, however the server loops";
        EXPECT_EQ(canned.Count("elsewhere"), 0) << "the form, password included, goes nowhere else";
        EXPECT_TRUE(
            log.Contains("game/login was answered with HTTP " + std::to_string(c.status) + ", a redirect"));
        EXPECT_TRUE(loginNode->ActiveSelf());
    }
}

// The server reads every request but the first and closes its kept-alive connection without an
// answer: the transfer library would send such a request again on a new connection.
TEST_F(NetworkManagerHostileServer, ADroppedKeptAliveConnectionReachesTheServerOncePerAttempt) {
    SorvaneTests::DroppingHttpServer dropping([](int number, const std::string&) { return number == 1; });
    NetworkManager::SetServerUrl(dropping.Url());
    NetworkManager::userNo = "9";
    NetworkManager::isLogin = true; // stage records go for a login the server knows
    NetworkManager::QuitGame(false);
    Settle();
    ASSERT_EQ(dropping.Count("game/over"), 1);
    NetworkManager::StageClear(3, 2, 5);
    Settle();
    EXPECT_EQ(Sent("game/prog/save"), 61);
    EXPECT_EQ(dropping.Count("game/prog/save"), 61)
        << "61 attempts, 61 posts: a stage is recorded once per attempt";
}

// 30,000 arrays inside one another: 60 KB that once ended the game when the reply was logged.
std::string Nested(std::size_t levels, char open = '[', char close = ']') {
    return std::string(levels, open) + std::string(levels, close);
}

TEST_F(NetworkManagerHostileServer, RepliesNestedTooDeeplyAreRefusedWithALogLine) {
    struct Case {
        const char* path;
        const char* op;
        std::string body;
    };
    const std::string deepData = R"({"code": 1, "data": {"uuid": "u", "x": )" + Nested(30000) + "}}";
    const std::vector<Case> cases = {
        {"game/prog/save", "StageClear", Nested(30000)},
        {"game/prog/save", "StageClear", deepData},
        {"game/login", "AndroidLogin", deepData},
        {"game/userInfo", "Login", deepData},
        {"game/over", "QuitGame", R"({"code": )" + Nested(30000, '{', '}')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " <- " + c.body.substr(0, 40));
        NetworkManager::ResetState();
        NetworkManager::OnRequestSent = [this](const std::string& path) { sent.push_back(path); };
        NetworkManager::userNo = "9";
        canned.Answer(c.path, 200, c.body);
        Kavro::LogCapture log;
        const std::string op = c.op;
        StartOperation(op, 3, 2, 5);
        Settle();
        EXPECT_TRUE(log.Contains("NetworkManager." + op +
                                 ": the reply could not be read: the reply nests deeper than 64 levels ("));
        EXPECT_FALSE(NetworkManager::isLogin);
        EXPECT_TRUE(loginNode->ActiveSelf());
    }

    // The error record read after the last attempt is held to the same limit.
    canned.Answer("game/over", 500, Nested(30000));
    std::vector<std::string> statuses;
    Kavro::LogCapture log;
    NetworkManager::GameConnect("game/over", Kavro::HttpForm{}, nullptr,
                                [&](const std::string& status) { statuses.push_back(status); });
    Settle();
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(log.Contains("game/over error reply: the reply nests deeper than 64 levels"));

    // A reply as deep as the limit is still read.
    canned.Answer("game/prog/save", 200, R"({"code": 1, "data": )" + Nested(63) + "}");
    Kavro::LogCapture kept;
    NetworkManager::isLogin = true;
    NetworkManager::StageClear(3, 2, 5);
    Settle();
    EXPECT_TRUE(kept.Contains("NetworkManager.StageClear: {\"code\":1"));
}

} // namespace
} // namespace NetworkManagerTests
