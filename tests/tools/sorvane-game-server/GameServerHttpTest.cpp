// The reference game server over real HTTP on 127.0.0.1: the four game paths as the game posts
// them, malformed forms, HTTP errors with their error record, the request log, and the fail-all
// mode that the game's retry tests use.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "tests/tools/sorvane-game-server/GameServerTestSupport.h"
#include "tools/sorvane-game-server/game/GameRequestHandler.h"
#include "tools/sorvane-game-server/game/GameServer.h"
#include "tools/sorvane-game-server/game/GameTexts.h"
#include "tools/sorvane-game-server/http/GameHttpServer.h"

namespace SorvaneServer {
namespace {

using TestSupport::FormBody;
using TestSupport::HttpAnswer;
using TestSupport::Keys;
using TestSupport::PostForm;

constexpr const char* kPupilId = "하늘01";
// The Korean text, the space and the characters & = + % all need escaping in a form body, so a
// login with this password succeeds only when FormBody's encoding and the server's decoding agree
// byte for byte.
constexpr const char* kPupilPassword = "비밀 번호&=+%7788";
constexpr const char* kGuestId = "guest";
constexpr const char* kGuestPassword = "sorvane-guest";

// A store in memory behind a server on a free port of 127.0.0.1, with its log lines kept.
class GameServerHttpTest : public testing::Test {
protected:
    // Each test calls this first, since settings and mode differ between tests. In fail-all mode
    // neither store nor handler is made: the server gets a null handler, _store stays null and
    // _pupilNo stays 0, so such a test may look only at HTTP answers, the log and the request
    // count.
    void Start(GameServerSettings settings = {}, bool failAll = false) {
        if (!failAll) {
            _store = std::make_unique<GameServer>(":memory:", std::move(settings));
            _pupilNo = _store->AddAccount({kPupilId, kPupilPassword, "김하늘", "새솔초등학교", 4});
            _store->EnsureGuestAccount(kGuestId, kGuestPassword);
            _handler = std::make_unique<GameRequestHandler>(*_store);
        }
        GameHttpOptions options;
        // Port 0 lets the system pick a free port, so tests running side by side do not collide.
        // The port really bound is known only from Start's return value, which the client below
        // needs.
        options.port = 0;
        options.failAll = failAll;
        // The callback captures the fixture and runs on the server's threads while the test's own
        // thread may be reading the log, hence the lock on both sides.
        options.log = [this](const std::string& line) {
            std::lock_guard lock(_logMutex);
            _log.push_back(line);
        };
        _http = std::make_unique<GameHttpServer>(_handler.get(), options);
        const int port = _http->Start();
        ASSERT_GT(port, 0);
        _client = std::make_unique<httplib::Client>("127.0.0.1", port);
    }

    HttpAnswer Post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
        return PostForm(*_client, "/api/" + path, FormBody(fields));
    }

    // Checks with EXPECT because ASSERT macros return without a value and so do not compile in a
    // function that returns a string. When data holds no uuid the result is an empty string, and
    // the test goes on with that.
    std::string Login(const std::string& id, const std::string& password) {
        HttpAnswer answer = Post("game/login", {{"gameNo", "2"}, {"loginId", id}, {"loginPw", password}});
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body.value("code", 0), 1) << answer.body.dump();
        return answer.body["data"].value("uuid", "");
    }

    // Returns a copy made under the lock, so a test can loop over the lines without holding the
    // mutex while server threads append.
    std::vector<std::string> LogLines() {
        std::lock_guard lock(_logMutex);
        return _log;
    }

    // Before the server, so they outlive its threads, which write the log until it stops.
    std::mutex _logMutex;
    std::vector<std::string> _log;
    // The order of these four matters as well: members are destroyed from the last to the first,
    // so the client goes first, then the server, then the handler the server points to, then the
    // store the handler was built on.
    std::unique_ptr<GameServer> _store;
    std::unique_ptr<GameRequestHandler> _handler;
    std::unique_ptr<GameHttpServer> _http;
    std::unique_ptr<httplib::Client> _client;
    std::int64_t _pupilNo = 0;
};

TEST_F(GameServerHttpTest, APortAlreadyServedIsRefused) {
    Start();
    GameHttpOptions options;
    options.port = _http->Port();
    // Uses the same handler as the running server and differs only in being second on the port.
    // The refusal is expected from Start, not from the constructor, which stands outside the
    // EXPECT_THROW.
    GameHttpServer second(_handler.get(), options);
    EXPECT_THROW(second.Start(), std::runtime_error);
    EXPECT_EQ(
        Post("game/login", {{"gameNo", "2"}, {"loginId", kGuestId}, {"loginPw", kGuestPassword}}).status, 200)
        << "the first server still answers";
}

TEST_F(GameServerHttpTest, LoginByPasswordAndAsGuest) {
    Start();
    struct Case {
        const char* name;
        std::string gameNo, id, password;
        int code;
        std::string error;
    };
    // The wrong password differs from the right one in its last character only (7789 for 7788). An
    // unknown id and a wrong password must give the same text, so a reply does not tell which ids
    // exist.
    const std::vector<Case> cases = {
        {"right password", "2", kPupilId, kPupilPassword, 1, ""},
        {"guest", "2", kGuestId, kGuestPassword, 1, ""},
        {"wrong password", "2", kPupilId, "비밀 번호&=+%7789", -1, GameTexts::WrongLogin},
        {"unknown id", "2", "하늘02", kPupilPassword, -1, GameTexts::WrongLogin},
        {"another game", "1", kPupilId, kPupilPassword, -1, GameTexts::WrongGame},
        {"injection in the id", "2", "' OR '1'='1' --", "x", -1, GameTexts::WrongLogin},
        {"injection in the password", "2", kPupilId, "' OR '1'='1", -1, GameTexts::WrongLogin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpAnswer answer =
            Post("game/login", {{"gameNo", c.gameNo}, {"loginId", c.id}, {"loginPw", c.password}});
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body.value("code", 0), c.code) << answer.body.dump();
        // Refusals must carry a data object too. If the member is missing, operator[] on this
        // non-const body adds it as null, so the check fails cleanly and stops before the uuid is
        // read from it.
        ASSERT_TRUE(answer.body["data"].is_object());
        if (c.code == 1)
            EXPECT_FALSE(answer.body["data"].value("uuid", "").empty());
        else
            EXPECT_EQ(answer.body.value("error", ""), c.error);
    }
}

TEST_F(GameServerHttpTest, VisitFromLoginToGameOver) {
    Start();
    const std::string uuid = Login(kPupilId, kPupilPassword);
    const std::string userNo = std::to_string(_pupilNo);

    HttpAnswer info = Post("game/userInfo", {{"gameNo", "2"}, {"uuid", uuid}});
    ASSERT_EQ(info.body.value("code", 0), 1) << info.body.dump();
    // userNo is a std::string here, so this passes only if the reply holds the number as a JSON
    // string; a JSON number of the same value would not compare equal.
    EXPECT_EQ(info.body["data"]["userNo"], userNo);
    EXPECT_EQ(info.body["data"]["uuid"], uuid);
    EXPECT_EQ(info.body["data"]["isGuest"], false);
    // 0 stands for no stage saved yet; the save below changes both values to 5 and 3.
    EXPECT_EQ(info.body["lastGrade"], 0);
    EXPECT_EQ(info.body["lastStage"], 0);
    EXPECT_FALSE(info.body.contains("startTime"));
    EXPECT_FALSE(info.body.contains("endTime"));

    HttpAnswer saved = Post("game/prog/save", {{"userNo", userNo},
                                               {"gameNo", "2"},
                                               {"grade", "5"},
                                               {"stageNum", "3"},
                                               {"level", "4"},
                                               {"uuid", uuid}});
    // Compares the whole body, so an extra member in the reply to a save fails the test as much as
    // a missing one.
    EXPECT_EQ(saved.body, (nlohmann::json{{"code", 1}, {"data", nlohmann::json::object()}}));
    HttpAnswer over = Post("game/over", {{"userNo", userNo}, {"gameNo", "2"}, {"uuid", uuid}});
    EXPECT_EQ(over.body.value("code", 0), 1);
    // Only the one game/over post counts as a heartbeat; the user information and the save sent
    // with the same uuid leave the number alone.
    EXPECT_EQ(_store->FindSession(uuid)->heartbeats, 1);

    // A returning pupil is told the last grade and main stage played.
    HttpAnswer again = Post("game/userInfo", {{"gameNo", "2"}, {"uuid", Login(kPupilId, kPupilPassword)}});
    EXPECT_EQ(again.body["lastGrade"], 5);
    EXPECT_EQ(again.body["lastStage"], 3);

    HttpAnswer unknown = Post("game/userInfo", {{"gameNo", "2"}, {"uuid", "' OR ''='"}});
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.body.value("code", 0), -1);
    EXPECT_EQ(unknown.body.value("error", ""), GameTexts::SessionExpired);

    HttpAnswer guest = Post("game/userInfo", {{"gameNo", "2"}, {"uuid", Login(kGuestId, kGuestPassword)}});
    EXPECT_EQ(guest.body["data"]["isGuest"], true);
}

// The save form as the game posts it, with the login's uuid last: a user number with someone
// else's login, or with none, is refused with the one reply every refused save gets.
TEST_F(GameServerHttpTest, ASaveIsTakenOnlyWithALiveLoginOfItsOwnUser) {
    Start();
    _store->AddAccount({"pupil02", "pupil02-pass", "", "", 4});
    const std::string mine = Login(kPupilId, kPupilPassword);
    const std::string theirs = Login("pupil02", "pupil02-pass");
    const std::string user = std::to_string(_pupilNo);
    // Sends a save whose other fields are all valid and adds the given ones at the end, so the
    // uuid, or its absence, is the only thing that can decide the answer.
    auto save = [&](std::vector<std::pair<std::string, std::string>> extra) {
        std::vector<std::pair<std::string, std::string>> fields = {
            {"userNo", user}, {"gameNo", "2"}, {"grade", "3"}, {"stageNum", "2"}, {"level", "1"}};
        fields.insert(fields.end(), extra.begin(), extra.end());
        return Post("game/prog/save", fields);
    };
    const nlohmann::json refused = {
        {"code", -1}, {"error", GameTexts::SessionExpired}, {"data", nlohmann::json::object()}};
    EXPECT_EQ(save({}).body, refused) << "no uuid";
    EXPECT_EQ(save({{"uuid", theirs}}).body, refused) << "another pupil's login";
    EXPECT_EQ(save({{"uuid", "' OR '1'='1"}}).body, refused);
    // Checked before the first good save: the three refusals above must not have left a record
    // behind.
    EXPECT_TRUE(_store->ListProgress(_pupilNo).empty());
    EXPECT_EQ(save({{"uuid", mine}}).body.value("code", 0), 1);
    EXPECT_EQ(save({{"uuid", mine}}).body.value("code", 0), 1) << "the same save again";
    // Both copies were answered with code 1, yet they name the same grade, main stage and sub
    // stage, so only one record exists.
    EXPECT_EQ(_store->ListProgress(_pupilNo).size(), 1u);
}

TEST_F(GameServerHttpTest, ClosedPeriodIsSentWhenConfigured) {
    GameServerSettings settings;
    // The period runs over midnight, so its end is a smaller clock time than its start; both must
    // be sent as they are, neither swapped nor refused.
    settings.closedPeriod = ClosedPeriod{{22, 0}, {6, 0}};
    Start(settings);
    HttpAnswer info = Post("game/userInfo", {{"gameNo", "2"}, {"uuid", Login(kPupilId, kPupilPassword)}});
    // The expected names are in alphabetical order because nlohmann::json keeps the members of an
    // object sorted by key, whatever order the server added them in.
    EXPECT_EQ(Keys(info.body),
              (std::vector<std::string>{"code", "data", "endTime", "lastGrade", "lastStage", "startTime"}));
    EXPECT_EQ(info.body["startTime"], "22:00");
    EXPECT_EQ(info.body["endTime"], "06:00");
}

TEST_F(GameServerHttpTest, MalformedFormsAnswerMinusOneWithAReason) {
    Start();
    const std::string user = std::to_string(_pupilNo);
    // The body is raw text rather than a list of fields, because FormBody could not produce a
    // broken escape or bare JSON. contentType has a default, so only the JSON case has to name
    // one.
    struct Case {
        const char* name;
        const char* path;
        std::string body;
        std::string error;
        const char* contentType = "application/x-www-form-urlencoded";
    };
    // Several cases fix the order of the checks. gameNo=7 without a uuid gives WrongGame, so the
    // game is judged before the missing field. Main stage 9 is sent without a uuid and still gives
    // BadField, so the fields are judged before the login. %2B decodes to a plus sign, which is
    // refused although +2 is a number, and 99999999999 does not fit a 32-bit int.
    const std::vector<Case> cases = {
        {"empty body", "game/login", "", GameTexts::MissingField("gameNo")},
        {"no password", "game/login", "gameNo=2&loginId=a", GameTexts::MissingField("loginPw")},
        {"game number in words", "game/login", "gameNo=two&loginId=a&loginPw=b",
         GameTexts::BadField("gameNo")},
        {"game number with a sign", "game/userInfo", "gameNo=%2B2&uuid=x", GameTexts::BadField("gameNo")},
        {"game number too large", "game/userInfo", "gameNo=99999999999&uuid=x",
         GameTexts::BadField("gameNo")},
        {"another game before a missing field", "game/userInfo", "gameNo=7", GameTexts::WrongGame},
        {"broken escape", "game/login", "gameNo=2&loginId=%ZZ&loginPw=b", GameTexts::BadForm},
        {"cut escape", "game/login", "gameNo=2&loginId=a&loginPw=%4", GameTexts::BadForm},
        {"not UTF-8", "game/login", "gameNo=2&loginId=%FF%FE&loginPw=b", GameTexts::BadForm},
        {"field twice", "game/login", "gameNo=2&loginId=a&loginId=b&loginPw=c", GameTexts::BadForm},
        {"JSON instead of a form", "game/login", R"({"gameNo":2,"loginId":"a","loginPw":"b"})",
         GameTexts::BadForm, "application/json"},
        {"user number in words", "game/over", "userNo=one&gameNo=2&uuid=x", GameTexts::BadField("userNo")},
        {"no user number", "game/prog/save", "gameNo=2&grade=3&stageNum=1&level=1",
         GameTexts::MissingField("userNo")},
        {"grade with a fraction", "game/prog/save",
         "userNo=" + user + "&gameNo=2&grade=3.5&stageNum=1&level=1", GameTexts::BadField("grade")},
        {"no level", "game/prog/save", "userNo=" + user + "&gameNo=2&grade=3&stageNum=1",
         GameTexts::MissingField("level")},
        {"main stage out of the grid", "game/prog/save",
         "userNo=" + user + "&gameNo=2&grade=3&stageNum=9&level=1", GameTexts::BadField("stageNum")},
        {"no uuid", "game/over", "userNo=" + user + "&gameNo=2", GameTexts::MissingField("uuid")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpAnswer answer = PostForm(*_client, std::string("/api/") + c.path, c.body, c.contentType);
        // A malformed form is still HTTP 200; the failure shows only in the body's code and error.
        // HTTP error statuses are kept for wrong paths, wrong methods and oversized bodies, which
        // the next test covers.
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body.value("code", 0), -1) << answer.body.dump();
        EXPECT_EQ(answer.body.value("error", ""), c.error);
        EXPECT_TRUE(answer.body["data"].is_object());
    }
    EXPECT_TRUE(_store->ListProgress(_pupilNo).empty());
    // The server is still well after all of that, and the form's charset parameter is accepted.
    HttpAnswer fine =
        PostForm(*_client, "/api/game/login",
                 FormBody({{"gameNo", "2"}, {"loginId", kGuestId}, {"loginPw", kGuestPassword}}),
                 "application/x-www-form-urlencoded; charset=UTF-8");
    EXPECT_EQ(fine.body.value("code", 0), 1);
}

TEST_F(GameServerHttpTest, WrongPathsAndMethodsGetAnHttpErrorWithItsRecord) {
    Start();
    // The request is a callable because the cases differ in method as well as path. The lambdas
    // capture by reference, so whatever they use, such as big below, must be declared before the
    // list and outlive the loop.
    struct Case {
        const char* name;
        std::function<httplib::Result()> send;
        int status;
        const char* path;
    };
    const std::string big(9 * 1024, 'a'); // forms are refused over 8 KiB
    // A known path with the wrong method gives 405, while a path that matches no route exactly
    // gives 404; a trailing slash already makes it another path. The request count exists only in
    // fail-all mode, so here it is as unknown as any other.
    const std::vector<Case> cases = {
        {"GET on a game path", [&] { return _client->Get("/api/game/login"); }, 405, "/api/game/login"},
        {"unknown path", [&] { return _client->Post("/api/game/logout", "", "text/plain"); }, 404,
         "/api/game/logout"},
        {"trailing slash", [&] { return _client->Post("/api/game/over/", "", "text/plain"); }, 404,
         "/api/game/over/"},
        {"count outside fail-all", [&] { return _client->Get("/api/debug/request-count"); }, 404,
         "/api/debug/request-count"},
        {"body far too large",
         [&] {
             return _client->Post("/api/game/login", "loginPw=" + big, "application/x-www-form-urlencoded");
         },
         413, "/api/game/login"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Result result = c.send();
        // A Result is false when no HTTP answer came at all, and reading through it would then be
        // invalid, so this has to stop the test before the status is looked at.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        // The last argument turns parse exceptions off: text that is not JSON becomes a discarded
        // value instead of ending the test with an exception.
        const nlohmann::json body = nlohmann::json::parse(result->body, nullptr, false);
        EXPECT_EQ(Keys(body), (std::vector<std::string>{"error", "path", "status", "timestamp"}))
            << result->body;
        EXPECT_EQ(body.value("status", 0), c.status);
        EXPECT_EQ(body.value("path", ""), c.path);
    }
}

TEST_F(GameServerHttpTest, RequestLogNamesPathCodeAndUserButNoSecret) {
    Start();
    const std::string uuid = Login(kPupilId, kPupilPassword);
    Post("game/userInfo", {{"gameNo", "2"}, {"uuid", uuid}});
    // A failed login with an existing id. Its log line is still expected to name the user, with
    // code=-1, so failed attempts can be traced to an account.
    Post("game/login", {{"gameNo", "2"}, {"loginId", kPupilId}, {"loginPw", "wrong-secret-55"}});
    Post("game/over", {{"userNo", std::to_string(_pupilNo)}, {"gameNo", "2"}, {"uuid", uuid}});

    const std::string user = std::to_string(_pupilNo);
    const std::vector<std::string> expected = {
        "POST /api/game/login code=1 userNo=" + user,
        "POST /api/game/userInfo code=1 userNo=" + user,
        "POST /api/game/login code=-1 userNo=" + user,
        "POST /api/game/over code=1 userNo=" + user,
    };
    // The whole list is compared, so an extra line, a missing one or another order fails. This
    // holds only if each line is logged before its reply reaches the client.
    EXPECT_EQ(LogLines(), expected);
    for (const std::string& line : LogLines()) {
        // The session uuid is searched for along with the two passwords, because whoever holds it
        // can act as the logged-in user.
        for (const std::string& secret : {std::string(kPupilPassword), std::string("wrong-secret-55"), uuid})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

TEST_F(GameServerHttpTest, ConcurrentVisitsEachGetTheirOwnSession) {
    Start();
    // Both vectors get their full size before the threads start. Each thread writes only the
    // element at its own index, so no lock is needed; growing a vector in the threads would break
    // that.
    std::vector<std::string> uuids(4);
    std::vector<int> infoCodes(4, 0);
    std::vector<std::thread> pupils;
    for (std::size_t i = 0; i < uuids.size(); ++i) {
        // The index is captured by value because the loop goes on changing it. Even indexes log in
        // as the pupil and odd ones as the guest, so each account has two logins running at the
        // same time.
        pupils.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", _http->Port());
            // Four password hashes at once on a loaded machine may take a while.
            client.set_read_timeout(60, 0);
            HttpAnswer login = PostForm(client, "/api/game/login",
                                        FormBody({{"gameNo", "2"},
                                                  {"loginId", i % 2 ? kGuestId : kPupilId},
                                                  {"loginPw", i % 2 ? kGuestPassword : kPupilPassword}}));
            // Nothing here may throw: an exception leaving a thread ends the whole test program.
            // A failed login (no reply, or no JSON) leaves the uuid empty, which the checks below
            // report.
            const nlohmann::json* data =
                login.body.is_object() && login.body.contains("data") ? &login.body["data"] : nullptr;
            uuids[i] = data && data->is_object() ? data->value("uuid", "") : "";
            HttpAnswer info =
                PostForm(client, "/api/game/userInfo", FormBody({{"gameNo", "2"}, {"uuid", uuids[i]}}));
            infoCodes[i] = info.body.is_object() ? info.body.value("code", 0) : 0;
        });
    }
    for (std::thread& pupil : pupils)
        pupil.join();
    // Read only after every thread is joined, which makes their writes visible here. A visit whose
    // login or user information failed leaves something other than 1 in its place.
    EXPECT_EQ(infoCodes, std::vector<int>(4, 1));
    // The set drops duplicates, so its size is 4 only if no two visits were given the same uuid.
    EXPECT_EQ(std::set<std::string>(uuids.begin(), uuids.end()).size(), uuids.size());
}

TEST_F(GameServerHttpTest, FailAllAnswersEveryRequestWith500AndCountsThem) {
    Start({}, true);
    // As the game's client does: one connection kept open for many posts with bodies.
    _client->set_keep_alive(true);
    _client->set_tcp_nodelay(true);
    const std::string form = FormBody({{"gameNo", "2"}, {"loginId", "a"}, {"loginPw", "b"}});
    // ASSERT stops at the first wrong answer, so one broken connection does not print the same
    // failure up to 61 times.
    for (int attempt = 0; attempt < 61; ++attempt) {
        HttpAnswer answer = PostForm(*_client, "/api/game/login", form);
        ASSERT_EQ(answer.status, 500) << "attempt " << attempt;
        ASSERT_EQ(answer.body.value("status", 0), 500);
        ASSERT_EQ(answer.body.value("path", ""), "/api/game/login");
    }
    // A different method on a path the server does not know is failed and counted like the rest,
    // which makes 61 + 1 = 62 requests below.
    HttpAnswer other = TestSupport::Get(*_client, "/anything/else");
    EXPECT_EQ(other.status, 500);

    for (int look = 0; look < 2; ++look) { // looking does not count
        HttpAnswer count = TestSupport::Get(*_client, "/api/debug/request-count");
        EXPECT_EQ(count.status, 200);
        EXPECT_EQ(count.body.value("count", -1), 62);
        EXPECT_EQ(count.body["paths"], (nlohmann::json{{"/anything/else", 1}, {"/api/game/login", 61}}));
    }
    EXPECT_EQ(_http->RequestCount(), 62);
    // Fail-all lines give the HTTP status and a running number that starts at 1, in place of the
    // code and userNo of a normal line.
    EXPECT_EQ(LogLines().front(), "POST /api/game/login http=500 fail-all request=1");
}

} // namespace
} // namespace SorvaneServer
