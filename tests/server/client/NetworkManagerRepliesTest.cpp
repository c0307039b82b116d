// The client against a server with canned replies: the forms it sends, what each reply code
// does, the user information steps, the heartbeat, retries, and replies it cannot read.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "data/SvNetDataCenter.h"
#include "lobby/SvScene_Lobby.h"
#include "platform/core/Log.h"
#include "server/DeepLinkManager.h"
#include "tests/server/client/NetworkManagerTestSupport.h"

namespace NetworkManagerTests {
namespace {

using Kavro::HttpForm;
using Kavro::Sorvane::eGrade;
using Kavro::Sorvane::eMainStage;
using Kavro::Sorvane::SvNetDataCenter;
using Kavro::Sorvane::SvScene_Lobby;
using Popup = SvScene_Lobby::ePopupType;

// Used as the body of failed replies. Its status is a number inside the JSON, separate from the
// HTTP status: sent with HTTP 503, it still gives the error action "500".
constexpr const char* kErrorRecord =
    R"({"timestamp": "2025-03-02T01:00:00+00:00", "status": 500, "error": "Internal Server Error", "path": "/api/x"})";

// A test usually sets a canned reply, starts an operation, lets it settle and then compares the
// requests the server received with the client's state, the scene and the log. `sent` holds what
// the client reports sending, while `canned` holds what arrived; the two are cleared at different
// times.
class NetworkManagerReplies : public ClientTest {
protected:
    // Back to the start of a run between cases of one test, with the hooks in place again.
    void Restart() {
        // Outstanding requests finish first; a late reply would otherwise write into the state of
        // the next case.
        Settle();
        NetworkManager::ResetState();
        NetworkManager::OnRequestSent = [this](const std::string& path) { sent.push_back(path); };
        NetworkManager::Now = [this] { return now; };
        // The server's own list of requests is not cleared here, so tests that loop over cases
        // compare its counts with an earlier count or with a running total.
        sent.clear();
        popup->ClosePopup();
    }

    // A lobby with its seven popups, past its first frame (which clears the main stage choice).
    SvScene_Lobby* MakeLobby() {
        Kavro::Node* node = engine.CreateNode("SvScene_Lobby");
        // The popups are filled in while the node is inactive, so they are in place when it is
        // activated and gets its first frame.
        node->SetActive(false);
        SvScene_Lobby* lobby = node->AddComponent<SvScene_Lobby>();
        for (int i = 0; i < SvScene_Lobby::PopupCount; ++i)
            lobby->Setting.Popups[static_cast<std::size_t>(i)] =
                Kavro::Handle<Kavro::Node>(engine.CreateNode("Popup" + std::to_string(i), node));
        node->SetActive(true);
        backend.Step();
        return lobby;
    }

    // The user information request answered with `body`, run until its reply was handled.
    void UserInfo(const std::string& body) {
        // A reply with code 1 also starts the heartbeat, so after this helper the server's last
        // request can be "game/over" and not "game/userInfo".
        canned.Answer("game/userInfo", 200, body);
        NetworkManager::Login();
        Settle();
    }

    // Encodes the expected fields with HttpForm, keeping their order, so that the raw body can be
    // compared as a whole.
    static std::string Body(const Fields& fields) {
        HttpForm form;
        for (const auto& [name, value] : fields)
            form.Add(name, value);
        return form.Encode();
    }
};

TEST_F(NetworkManagerReplies, LoginSendsTheTypedOrGuestCredentialsAndCodeOneClosesTheScreen) {
    struct Case {
        bool isGuest;
        Fields form;
    };
    // The same text is typed in both cases, so the guest case also shows that typed credentials
    // are ignored. The password holds characters with a meaning in a form: a raw "&" would end the
    // field and a raw "+" would be read as a space.
    const std::vector<Case> cases = {
        {false, {{"gameNo", "2"}, {"loginId", "하늘01"}, {"loginPw", "비밀 pw+&=%"}}},
        {true, {{"gameNo", "2"}, {"loginId", "guest"}, {"loginPw", "sorvane-guest"}}},
    };
    canned.Answer("game/login", 200, R"({"code": 1, "error": "", "data": {"uuid": "u-41"}})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isGuest ? "guest" : "typed");
        Restart();
        // The first case closes the login screen on success, and a login without that screen sends
        // nothing.
        loginNode->SetActive(true);
        Type("하늘01", "비밀 pw+&=%");
        // Restart leaves the server's count alone, so the second case starts from 1 and expects 2.
        int before = canned.Count("game/login");

        NetworkManager::AndroidLogin(c.isGuest);
        EXPECT_TRUE(NetworkManager::isLoginning);
        ASSERT_TRUE(RunUntil([&] { return !loginNode->ActiveSelf(); }));

        EXPECT_EQ(NetworkManager::uuid, "u-41");
        EXPECT_TRUE(NetworkManager::isLoginning) << "a successful login keeps the buttons idle";
        ASSERT_EQ(canned.Count("game/login"), before + 1);
        const CannedServer::Request last = canned.Requests().back();
        EXPECT_EQ(last.body, Body(c.form)) << "fields in order, UTF-8, percent-encoded";
        // The decoded fields are compared as well, which does not depend on the encoder that built
        // the expected body.
        EXPECT_EQ(last.fields, c.form);
    }
}

TEST_F(NetworkManagerReplies, LoginErrorCodesShowTheServersTextWhereTheyBelong) {
    struct Case {
        const char* name;
        std::string reply;
        bool onScreen;  // the error text on the login screen
        bool inBox;     // the error text in the message box, confirming quits
        bool loginning; // isLoginning afterwards
    };
    // Code -1 writes on the login screen and gives the buttons back. Code -2 uses the message box
    // and keeps them idle. Code 7 shows nothing, and its uuid must not be stored, but the buttons
    // stay idle too.
    const std::vector<Case> cases = {
        {"-1", R"({"code": -1, "error": "아이디 또는 비밀번호가 올바르지 않습니다.", "data": {}})", true,
         false, false},
        {"-2", R"({"code": -2, "error": "사용할 수 없는 계정입니다.", "data": {}})", false, true, true},
        {"other code", R"({"code": 7, "error": "무시", "data": {"uuid": "ignored"}})", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        // Restart closes the message box but does not itself touch the error text, so the text of
        // the -1 case would otherwise still be there in the next one.
        errorObject->SetActive(false);
        errorText->SetText("");
        canned.Answer("game/login", 200, c.reply);
        Type("pupil01", "wrong");

        NetworkManager::AndroidLogin(false);
        Settle();

        std::string error = nlohmann::json::parse(c.reply)["error"];
        EXPECT_EQ(errorObject->ActiveSelf(), c.onScreen);
        EXPECT_EQ(errorText->GetText(), c.onScreen ? error : "");
        EXPECT_EQ(popup->IsOpen(), c.inBox);
        if (c.inBox) {
            EXPECT_EQ(popupText->GetText(), error);
            EXPECT_FALSE(popupCancel->ActiveSelf());
        }
        EXPECT_TRUE(loginNode->ActiveSelf());
        // For code 7 this shows that the "ignored" uuid in the reply was not taken over.
        EXPECT_EQ(NetworkManager::uuid, "");
        EXPECT_EQ(NetworkManager::isLoginning, c.loginning);

        // The buttons answer again only when the login was refused with -1.
        NetworkManager::AndroidLogin(false);
        Settle();
        // The second press adds a request only if isLoginning was cleared: 2 after code -1, still
        // 1 after -2 and 7.
        EXPECT_EQ(Sent("game/login"), c.loginning ? 1 : 2);
        if (c.inBox) {
            // Confirming comes last because it asks the engine to quit, and the second press has
            // to be tried before that.
            popup->ConfirmButton();
            EXPECT_TRUE(engine.QuitRequested());
        }
    }
}

TEST_F(NetworkManagerReplies, PressingLoginTwiceQuicklySendsOneRequest) {
    // Holding the reply keeps the first login unanswered, so the second typed press and the guest
    // press both arrive while isLoginning is set.
    canned.Hold();
    Type("pupil01", "pw");
    NetworkManager::AndroidLogin(false);
    NetworkManager::AndroidLogin(false);
    NetworkManager::AndroidLogin(true);
    ASSERT_TRUE(canned.WaitFor("game/login", 1));
    // The server already has the first request here; a few more frames would let a second one go
    // out if a press had been accepted.
    backend.StepFrames(5);
    canned.Release();
    Settle();
    EXPECT_EQ(canned.Count("game/login"), 1);
    EXPECT_EQ(Sent("game/login"), 1);
}

TEST_F(NetworkManagerReplies, LoginWithoutALoginScreenIsLoggedAndSendsNothing) {
    loginNode->SetActive(false);
    Kavro::LogCapture log;
    NetworkManager::AndroidLogin(false);
    Settle();
    EXPECT_TRUE(log.Contains("no login screen"));
    EXPECT_EQ(canned.Count("game/login"), 0);
    // The flag must stay off when nothing was sent: no reply would come to clear it, and later
    // presses would be ignored.
    EXPECT_FALSE(NetworkManager::isLoginning);
}

TEST_F(NetworkManagerReplies, UserInfoStepsSetTheLoginThePeriodAndTheLastStage) {
    // One lobby serves all the cases, so each must close the popup that the case before may have
    // opened.
    SvScene_Lobby* lobby = MakeLobby();
    struct Case {
        const char* name;
        std::string reply;
        bool periodSet;
        bool stageSet; // grade index 2, main stage index 1, sub stage popup shown
        bool guest;
        const char* logged; // a fragment of the failure line, or null
        int knownGrade = 0; // the grade the lobby's badge may show
    };
    const std::string data = R"("data": {"userNo": "17", "uuid": "u-17", "isGuest": false})";
    // The period is set when both times are present and readable: with "22:00" and "9:00" even the
    // good start is not stored. A time that cannot be read also ends the steps, so the valid grade
    // 3 and stage 2 after it are not applied. A missing time merely skips the period, and the
    // stage is still set.
    const std::vector<Case> cases = {
        {"everything",
         R"({"code": 1, )" + data +
             R"(, "startTime": "22:00", "endTime": "06:00", "lastGrade": 3, "lastStage": 2})",
         true, true, false, nullptr, 3},
        {"no startTime",
         R"({"code": 1, )" + data + R"(, "endTime": "06:00", "lastGrade": 3, "lastStage": 2})", false, true,
         false, nullptr, 3},
        {"no endTime",
         R"({"code": 1, )" + data + R"(, "startTime": "22:00", "lastGrade": 3, "lastStage": 2})", false, true,
         false, nullptr, 3},
        {"lastStage 0",
         R"({"code": 1, )" + data +
             R"(, "startTime": "22:00", "endTime": "06:00", "lastGrade": 3, "lastStage": 0})",
         true, false, false, nullptr, 3},
        {"no last stage, guest", R"({"code": 1, "data": {"userNo": "17", "uuid": "u-17", "isGuest": true}})",
         false, false, true, nullptr},
        {"one-digit end hour",
         R"({"code": 1, )" + data +
             R"(, "startTime": "22:00", "endTime": "9:00", "lastGrade": 3, "lastStage": 2})",
         false, false, false, "9:00"},
        {"one-digit start hour",
         R"({"code": 1, )" + data +
             R"(, "startTime": "7:30", "endTime": "09:00", "lastGrade": 3, "lastStage": 2})",
         false, false, false, "7:30"},
        {"lastGrade out of range", R"({"code": 1, )" + data + R"(, "lastGrade": 9, "lastStage": 2})", false,
         false, false, "lastGrade 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        lobby->Setting.ActivePopup(Popup::None);
        // Starting values that differ from Es3 and Stage2 make it visible whether the reply set
        // them.
        SvNetDataCenter::Grade = eGrade::Es1;
        SvNetDataCenter::MainStage = eMainStage::None;
        Kavro::LogCapture log;

        UserInfo(c.reply);

        // Steps 1 to 4 hold in every case.
        EXPECT_TRUE(NetworkManager::isLogin);
        // Cases that fail in the period or the last stage pass these checks too: a later failure
        // does not undo the login or hold back the heartbeat.
        EXPECT_EQ(NetworkManager::userNo, "17");
        EXPECT_EQ(NetworkManager::uuid, "u-17");
        EXPECT_EQ(NetworkManager::isGuestLogin, c.guest);
        EXPECT_EQ(Sent("game/over"), 1) << "the heartbeat sends at once";

        // Both times are put on the date of the test's clock, so the end of a period over midnight
        // lies before its start. An unset period compares equal to a default LocalDateTime.
        EXPECT_EQ(NetworkManager::shutDownStartDateTime,
                  c.periodSet ? At(2025, 3, 2, 22, 0) : NetworkManager::LocalDateTime{});
        EXPECT_EQ(NetworkManager::shutDownEndDateTime,
                  c.periodSet ? At(2025, 3, 2, 6, 0) : NetworkManager::LocalDateTime{});
        // Grade and stage count from 1 in the reply: lastGrade 3 becomes Es3, index 2, and
        // lastStage 2 becomes Stage2, index 1.
        EXPECT_EQ(SvNetDataCenter::Grade, c.stageSet ? eGrade::Es3 : eGrade::Es1);
        EXPECT_EQ(SvNetDataCenter::MainStage, c.stageSet ? eMainStage::Stage2 : eMainStage::None);
        EXPECT_EQ(lobby->Setting.IsShown(Popup::SubStageSelect), c.stageSet);
        // The grade is known even without a last stage: lastStage 0 still gives 3. It stays 0 when
        // the reply has no grade, when a time cannot be read or when the grade is 9.
        EXPECT_EQ(NetworkManager::knownGrade, c.knownGrade);
        if (c.logged) {
            EXPECT_TRUE(log.Contains("NetworkManager.Login")) << c.logged;
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
}

TEST_F(NetworkManagerReplies, UserInfoSendsTheUuidOfTheLoginOrOfTheLaunchLink) {
    canned.Answer("game/login", 200, R"({"code": 1, "data": {"uuid": "from-login"}})");
    NetworkManager::AndroidLogin(true);
    Settle();
    // Code 7 starts no heartbeat, so the last request on the server is the user information
    // request to be checked.
    UserInfo(R"({"code": 7})");
    EXPECT_EQ(canned.Requests().back().fields, (Fields{{"gameNo", "2"}, {"uuid", "from-login"}}));

    DeepLinkManager* link = engine.CreateNode("DeepLinkManager")->AddComponent<DeepLinkManager>();
    link->DeepLinkHandle("from-link");
    link->DeepLinkHandle(""); // no uuid: the one before stays
    UserInfo(R"({"code": 7})");
    // The link's uuid replaces the one from the login, and the empty link after it did not erase
    // it.
    EXPECT_EQ(canned.Requests().back().fields, (Fields{{"gameNo", "2"}, {"uuid", "from-link"}}));
    EXPECT_FALSE(NetworkManager::isLogin) << "an unknown code changes nothing";
}

TEST_F(NetworkManagerReplies, UserInfoMinusOneShowsTheErrorAndConfirmingQuits) {
    UserInfo(
        R"({"code": -1, "error": "로그인 정보가 없거나 만료되었습니다. 다시 로그인해 주세요.", "data": {}})");
    EXPECT_FALSE(NetworkManager::isLogin);
    ASSERT_TRUE(popup->IsOpen());
    EXPECT_EQ(popupText->GetText(), "로그인 정보가 없거나 만료되었습니다. 다시 로그인해 주세요.");
    EXPECT_FALSE(popupCancel->ActiveSelf());
    // No heartbeat starts for a refused user; a "game/over" here would mean that the reply was
    // treated as a login.
    EXPECT_EQ(Sent("game/over"), 0);
    popup->ConfirmButton();
    EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(NetworkManagerReplies, TheHeartbeatSendsGameOverAtOnceAndThenEverySixtySeconds) {
    UserInfo(R"({"code": 1, "data": {"userNo": "5", "uuid": "u-5", "isGuest": false}})");
    ASSERT_EQ(canned.Count("game/over"), 1);
    EXPECT_EQ(canned.Requests().back().fields, (Fields{{"userNo", "5"}, {"gameNo", "2"}, {"uuid", "u-5"}}));

    // The first wait stops one second short of the interval, which shows that nothing goes out
    // early; the next second completes it.
    backend.RunSeconds(59.0f);
    Settle();
    EXPECT_EQ(canned.Count("game/over"), 1);
    backend.RunSeconds(1.0f);
    Settle();
    EXPECT_EQ(canned.Count("game/over"), 2);

    // Each successful reply starts one more heartbeat.
    UserInfo(R"({"code": 1, "data": {"userNo": "5", "uuid": "u-5", "isGuest": false}})");
    // The new heartbeat sends at once, which brings the count from 2 to 3.
    EXPECT_EQ(canned.Count("game/over"), 3);
    // The earlier heartbeat keeps running beside the new one. Each sends once in this time, so 3
    // becomes 5. The extra half second lets the newer one complete its 60 seconds.
    backend.RunSeconds(60.5f);
    Settle();
    EXPECT_EQ(canned.Count("game/over"), 5);
}

TEST_F(NetworkManagerReplies, QuitGameBeforeAnyUserInformationSendsNothing) {
    // With the instance created first, the empty result below comes from the unknown user and not
    // from there being no client when the engine quits.
    NetworkManager::Instance();
    NetworkManager::QuitGame(true);
    NetworkManager::QuitGame(false);
    engine.Quit(); // the application quitting tells the server only when a user is known
    Settle();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(canned.Requests().size(), 0u);
}

TEST_F(NetworkManagerReplies, StageClearSendsTheStageAndLogsTheReplyWithoutItsUuid) {
    NetworkManager::userNo = "9";
    // A stage record goes out only for a login the server knows, so the test sets the flag and the
    // user number itself.
    NetworkManager::isLogin = true;
    canned.Answer("game/prog/save", 200, R"({"code": 1, "data": {"uuid": "secret-uuid"}, "note": "저장됨"})");
    Kavro::LogCapture log;
    NetworkManager::StageClear(3, 2, 5);
    Settle();
    ASSERT_EQ(canned.Count("game/prog/save"), 1);
    // No login set a uuid here, so the field goes out empty; it is not left out of the form.
    EXPECT_EQ(canned.Requests().back().fields, (Fields{{"userNo", "9"},
                                                       {"gameNo", "2"},
                                                       {"grade", "3"},
                                                       {"stageNum", "2"},
                                                       {"level", "5"},
                                                       {"uuid", ""}}));
    EXPECT_TRUE(log.Contains("NetworkManager.StageClear"));
    EXPECT_TRUE(log.Contains(R"("note":"저장됨")"));
    // The value is masked but its key stays, and the note next to it is logged as readable Korean
    // text. The uuid can therefore be hidden without losing the rest of the reply.
    EXPECT_TRUE(log.Contains(R"("uuid":"***")"));
    EXPECT_FALSE(log.Contains("secret-uuid"));
}

TEST_F(NetworkManagerReplies, RepliesThatCannotBeReadAreLoggedAndChangeNothingMore) {
    struct Case {
        const char* path;
        const char* op;
        std::string body;
    };
    std::vector<Case> cases;
    // Plain text, an empty body, JSON that is not an object, an object cut off halfway and bytes
    // that are not UTF-8. With four operations these make 20 cases, and the wrong types below add
    // 8.
    const std::vector<std::string> unreadable = {"not json", "", "[1, 2]", R"({"code": 1, "data": {"uu)",
                                                 "\xff\xfe"};
    for (const auto& [path, op] :
         std::vector<std::pair<const char*, const char*>>{{"game/login", "AndroidLogin"},
                                                          {"game/userInfo", "Login"},
                                                          {"game/over", "QuitGame"},
                                                          {"game/prog/save", "StageClear"}})
        for (const std::string& body : unreadable)
            cases.push_back({path, op, body});
    // Members of the wrong type.
    cases.push_back({"game/login", "AndroidLogin", R"({"code": "1", "data": {"uuid": "u"}})"});
    cases.push_back({"game/login", "AndroidLogin", R"({"code": 1, "data": "u"})"});
    // A fraction must not be cut down to 1, which would count as a successful login.
    cases.push_back({"game/login", "AndroidLogin", R"({"code": 1.5})"});
    cases.push_back({"game/userInfo", "Login", R"({"code": 1, "data": {"userNo": true}})"});
    cases.push_back({"game/userInfo", "Login", R"({"code": 1, "data": [], "lastGrade": 1})"});
    cases.push_back({"game/userInfo", "Login", R"({"code": 1, "startTime": 22, "endTime": 6})"});
    cases.push_back({"game/userInfo", "Login", R"({"code": 1, "lastGrade": "3", "lastStage": 2})"});
    cases.push_back({"game/over", "QuitGame", R"({"code": [1]})"});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " <- " + c.body);
        Restart();
        // AndroidLogin sends nothing without its screen and QuitGame sends nothing without a user
        // number; either would leave no reply to read.
        loginNode->SetActive(true);
        NetworkManager::userNo = "3";
        SvNetDataCenter::MainStage = eMainStage::None;
        canned.Answer(c.path, 200, c.body);
        Kavro::LogCapture log;
        const std::string op = c.op;
        StartOperation(op, 1, 1, 1);
        Settle();

        // The HTTP status is 200, so one request is expected here and not the 61 of a failing
        // server.
        EXPECT_EQ(Sent(c.path), 1) << "a reply that cannot be read is not a transport failure";
        EXPECT_TRUE(log.Contains("NetworkManager." + op + ": the reply could not be read"));
        EXPECT_FALSE(popup->IsOpen());
        if (op == "AndroidLogin") {
            EXPECT_TRUE(loginNode->ActiveSelf());
            EXPECT_FALSE(NetworkManager::isLoginning) << "an unread login reply gives the buttons back";
            EXPECT_TRUE(errorObject->ActiveSelf());
            EXPECT_EQ(errorText->text, NetworkManager::LoginUnreachableMessage);
        }
        if (op == "Login" && c.body.find("lastGrade") != std::string::npos) {
            // A reply whose grade has the wrong type, or whose data is not an object, must not get
            // as far as choosing a stage.
            EXPECT_EQ(SvNetDataCenter::MainStage, eMainStage::None);
        }
    }
}

TEST_F(NetworkManagerReplies, AnHttpErrorIsTriedSixtyOneTimesInARowThenDropsSilently) {
    // The body makes no difference for Login: an error record, an empty body and HTML all lead to
    // the same number of attempts and no log line.
    for (const char* body : {kErrorRecord, "", "<html>busy</html>"}) {
        SCOPED_TRACE(body);
        Restart();
        canned.Answer("game/userInfo", 500, body);
        Kavro::LogCapture log;
        NetworkManager::Login();
        Settle();
        EXPECT_EQ(Sent("game/userInfo"), 61);
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_FALSE(NetworkManager::isLogin);
    }
    // The server's count runs on through Restart: three bodies with 61 attempts each make 183.
    EXPECT_EQ(canned.Count("game/userInfo"), 3 * 61);
}

TEST_F(NetworkManagerReplies, AfterTheLastAttemptTheErrorActionGetsTheStatusOfTheErrorRecord) {
    struct Case {
        const char* body;
        std::vector<std::string> statuses;
        bool logged;
    };
    // A numeric status is passed on as text and a string as it stands. When the body is not JSON
    // or the status is an array, the error action is not called and a line is logged.
    const std::vector<Case> cases = {
        {kErrorRecord, {"500"}, false},
        {R"({"status": "busy"})", {"busy"}, false},
        {"not json", {}, true},
        {R"({"status": [1]})", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Restart();
        // HTTP 503 differs from the 500 in the record, so the expected "500" shows that the status
        // is taken from the body.
        canned.Answer("game/over", 503, c.body);
        std::vector<std::string> statuses;
        int replies = 0;
        Kavro::LogCapture log;
        HttpForm form;
        form.Add("userNo", "1");
        // Both callbacks refer to locals of this loop, so all attempts must be finished by Settle
        // before the case ends.
        Kavro::Task<void> first = NetworkManager::GameConnect(
            "game/over", form, [&](const std::string&) { ++replies; },
            [&](const std::string& status) { statuses.push_back(status); });
        // The waiter resumes when the first attempt ends; the others run on their own.
        ASSERT_TRUE(RunUntil([&] { return first.IsCompleted(); }));
        // One failed attempt is not yet an error for the caller; the action waits for the last of
        // the 61.
        EXPECT_TRUE(statuses.empty());
        Settle();
        EXPECT_EQ(Sent("game/over"), 61);
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_EQ(replies, 0);
        EXPECT_EQ(!log.Entries().empty(), c.logged);
    }
}

TEST_F(NetworkManagerReplies, ARetrySucceedingCallsTheActionOnce) {
    canned.Answer("game/over", 500, kErrorRecord);
    std::vector<std::string> replies;
    NetworkManager::GameConnect(
        "game/over", std::nullopt, [&](const std::string& body) { replies.push_back(body); }, nullptr);
    // Several attempts have failed by now, so the changed answer is met by a retry and not by the
    // first request.
    ASSERT_TRUE(RunUntil([&] { return Sent("game/over") >= 5; }));
    canned.Answer("game/over", 200, R"({"code": 1})");
    Settle();
    EXPECT_EQ(replies, (std::vector<std::string>{R"({"code": 1})"}));
    // Fewer than 61 sends means that the retries stopped at the success and did not run on to the
    // limit.
    EXPECT_LT(Sent("game/over"), 61);
    EXPECT_EQ(canned.Requests().front().body, "") << "no form means an empty one";
}

TEST_F(NetworkManagerReplies, TempGameConnectTriesTheTestServerFirstAndRetriesOnTheGameServer) {
    CannedServer testServer;
    testServer.Answer("game/over", 500, kErrorRecord);
    canned.Answer("game/over", 500, kErrorRecord);
    NetworkManager::testGameUrl = testServer.Url() + "/api/";
    NetworkManager::TempGameConnect("game/over", std::nullopt, nullptr, nullptr);
    Settle();
    // The two counts add up to the usual 61: one attempt on the test server and 60 on the game
    // server.
    EXPECT_EQ(testServer.Count("game/over"), 1);
    EXPECT_EQ(canned.Count("game/over"), 60);
    // The test server is a local and goes at the end of this test, so the client is dropped while
    // that server still exists.
    DropClient();
}

TEST_F(NetworkManagerReplies, ARequestCancelledWithTheClientIsNotRetried) {
    NetworkManager::userNo = "3";
    // The reply is held back so that the request is still out when the client is dropped.
    canned.Hold();
    NetworkManager::QuitGame(false);
    ASSERT_TRUE(canned.WaitFor("game/over", 1));
    // The instance goes, and its client with it.
    DropClient();
    EXPECT_FALSE(NetworkManager::HasInstance());
    canned.Release();
    // Frames after the release would show a retry if the cancelled request were treated as a
    // failed attempt.
    backend.StepFrames(10);
    EXPECT_EQ(Sent("game/over"), 1);
    EXPECT_EQ(canned.Count("game/over"), 1);
}

// Written without the fixture because the test has to destroy the engine itself, partway through.
// The client's static state outlives the engine, so the state is reset at both ends and the
// address is put back by hand.
TEST(NetworkManagerShutdown, TheEngineGoingAwayTellsTheServerOnceAndDoesNotRetry) {
    NetworkManager::ResetState();
    const std::string savedGameUrl = NetworkManager::gameUrl;
    CannedServer server;
    // Declared outside the engine's block: the hook adds to this list while the engine is being
    // destroyed.
    std::vector<std::string> sent;
    {
        Kavro::Engine engine;
        NetworkManager::gameUrl = server.Url() + "/api/";
        NetworkManager::OnRequestSent = [&](const std::string& path) { sent.push_back(path); };
        NetworkManager::userNo = "3";
        NetworkManager::uuid = "u-3";
        // With replies held, both requests are still unanswered when the engine goes, so it has to
        // end them itself without waiting for the server.
        server.Hold();
        NetworkManager::QuitGame(false);
        ASSERT_TRUE(server.WaitFor("game/over", 1));
        // Destroying the engine quits the application: one more "game/over", a short wait for it
        // (the server holds it), then every request still out is cancelled.
    }
    server.Release();
    // One entry is from QuitGame and one from the application quitting; a retry of either
    // cancelled request would add a third.
    EXPECT_EQ(sent, (std::vector<std::string>{"game/over", "game/over"}));
    EXPECT_TRUE(server.WaitFor("game/over", 2));
    EXPECT_EQ(server.Count("game/over"), 2);
    // The reset also removes the hook, which refers to the local list and must not be called after
    // this test.
    NetworkManager::ResetState();
    NetworkManager::gameUrl = savedGameUrl;
}

} // namespace
} // namespace NetworkManagerTests
