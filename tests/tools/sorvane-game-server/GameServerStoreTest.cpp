// The reference game server's store and rules, called directly: accounts, sessions, progress,
// the closed period and the replies' members. The suite runs on both stores: SQLite in memory
// and a database of the program's own PostgreSQL server.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <stdexcept>

#include "tests/tools/sorvane-game-server/GameServerTestSupport.h"
#include "tests/tools/sorvane-game-server/StoreKinds.h"
#include "tools/sorvane-game-server/game/ClockTime.h"
#include "tools/sorvane-game-server/game/GameServer.h"
#include "tools/sorvane-game-server/game/GameTexts.h"
#include "tools/sorvane-game-server/store/SqliteDatabase.h"

namespace SorvaneServer {
namespace {

using TestSupport::Keys;

constexpr const char* kPupilId = "pupil01";
constexpr const char* kPupilPassword = "바른비밀번호-77";
constexpr const char* kGuestId = "guest";
constexpr const char* kGuestPassword = "guest-pass";
// The two session lifetimes are set here rather than left to the defaults, because the tests step
// the clock to just inside and just past them: 3590 or 3601 seconds for the first, 590 or 601 for
// the second.
constexpr std::int64_t kIdleSeconds = 3600;
constexpr std::int64_t kAfterHeartbeatSeconds = 600;

// A fresh store with one pupil and the guest, on a clock the test moves.
class GameServerStoreTest : public testing::TestWithParam<TestSupport::StoreKind> {
protected:
    void SetUp() override { Open({}); }

    // Replaces the store with a new, empty one and adds the two accounts again, so a test may call
    // it in the middle to change the settings. Uuids and user numbers from before the call belong
    // to the old store.
    void Open(std::optional<ClosedPeriod> closedPeriod) {
        GameServerSettings settings;
        settings.closedPeriod = closedPeriod;
        settings.sessionIdleSeconds = kIdleSeconds;
        settings.sessionAfterHeartbeatSeconds = kAfterHeartbeatSeconds;
        // The server asks this for the time, and it reads _now at each call. Adding to _now
        // therefore ages every session at once, without waiting.
        settings.clock = [this] { return _now; };
        const std::string address = TestSupport::FreshStore(GetParam());
        // An empty address means the store of this kind could not be prepared; the test then fails
        // with the reason instead of opening something else.
        ASSERT_FALSE(address.empty()) << TestSupport::StoreFailure(GetParam());
        // Closes the old server before the new one is built. The assignment alone would construct
        // the new one first and have both open for a moment.
        _server.reset();
        _server = std::make_unique<GameServer>(address, settings);
        _pupilNo = _server->AddAccount({kPupilId, kPupilPassword, "김하늘", "새솔초등학교", 4});
        _guestNo = _server->EnsureGuestAccount(kGuestId, kGuestPassword);
    }

    // Logs in and returns the session's uuid. A failed login is reported here but does not stop
    // the test, and the uuid is then empty if data has none.
    std::string LoginUuid(const char* id = kPupilId, const char* password = kPupilPassword) {
        GameReply reply = _server->Login(GameServer::GameNo, id, password);
        EXPECT_EQ(reply.Code(), 1) << reply.body.dump();
        return reply.body["data"].value("uuid", "");
    }

    std::int64_t _now = 1'700'000'000;
    std::unique_ptr<GameServer> _server;
    std::int64_t _pupilNo = 0;
    std::int64_t _guestNo = 0;
};

TEST_P(GameServerStoreTest, LoginAnswersByIdPasswordAndGame) {
    struct Case {
        const char* name;
        int gameNo;
        std::string id;
        std::string password;
        int code;
        std::string error;
    };
    // All five ways to fail by id or password share one text, and the id is compared with its
    // case. The wrong game is refused with a text of its own even when id and password are right.
    const std::vector<Case> cases = {
        {"right password", 2, kPupilId, kPupilPassword, 1, ""},
        {"guest", 2, kGuestId, kGuestPassword, 1, ""},
        {"wrong password", 2, kPupilId, "바른비밀번호-78", -1, GameTexts::WrongLogin},
        {"unknown id gets the same text", 2, "nobody", kPupilPassword, -1, GameTexts::WrongLogin},
        {"id differs in case", 2, "PUPIL01", kPupilPassword, -1, GameTexts::WrongLogin},
        {"empty id", 2, "", kPupilPassword, -1, GameTexts::WrongLogin},
        {"empty password", 2, kPupilId, "", -1, GameTexts::WrongLogin},
        {"another game", 3, kPupilId, kPupilPassword, -1, GameTexts::WrongGame},
        {"injection in the id", 2, "pupil01' OR '1'='1", kPupilPassword, -1, GameTexts::WrongLogin},
        {"injection in the password", 2, kPupilId, "' OR '1'='1' --", -1, GameTexts::WrongLogin},
    };
    // The form of a random (version 4) UUID in lower case: the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    const std::regex uuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> uuids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameReply reply = _server->Login(c.gameNo, c.id, c.password);
        EXPECT_EQ(reply.Code(), c.code) << reply.body.dump();
        ASSERT_TRUE(reply.body["data"].is_object());
        if (c.code == 1) {
            EXPECT_EQ(Keys(reply.body), (std::vector<std::string>{"code", "data"}));
            EXPECT_EQ(Keys(reply.body["data"]), (std::vector<std::string>{"uuid"}));
            const std::string uuid = reply.body["data"]["uuid"];
            EXPECT_TRUE(std::regex_match(uuid, uuid4)) << uuid;
            // insert reports false in second when the value was already in the set, so a repeated
            // uuid fails here.
            EXPECT_TRUE(uuids.insert(uuid).second) << "a session identifier came twice";
        } else {
            EXPECT_EQ(reply.Error(), c.error);
        }
    }
    // Each successful login is a session of its own.
    EXPECT_NE(LoginUuid(), LoginUuid());
}

TEST_P(GameServerStoreTest, LockedAccountAnswersMinusTwoOnlyToItsPassword) {
    // This session starts before the lock, so the test can show that locking also stops logins
    // that are already running, not only new ones.
    const std::string earlier = LoginUuid();
    _server->SetAccountLocked(kPupilId, true);

    GameReply right = _server->Login(GameServer::GameNo, kPupilId, kPupilPassword);
    // -2 is the answer to a login with the right password. The older session below gets -1 with
    // the same text, so a caller has to tell the two apart by code and not by text.
    EXPECT_EQ(right.Code(), -2);
    EXPECT_EQ(right.Error(), GameTexts::AccountLocked);
    // A wrong password must not reveal that the account exists and is locked.
    EXPECT_EQ(_server->Login(GameServer::GameNo, kPupilId, "wrong").Code(), -1);
    GameReply info = _server->UserInfo(GameServer::GameNo, earlier);
    EXPECT_EQ(info.Code(), -1);
    EXPECT_EQ(info.Error(), GameTexts::AccountLocked);
    EXPECT_EQ(_server->SaveProgress(_pupilNo, GameServer::GameNo, 3, 1, 1, earlier).Code(), -1);

    _server->SetAccountLocked(kPupilId, false);
    EXPECT_EQ(_server->Login(GameServer::GameNo, kPupilId, kPupilPassword).Code(), 1);
    // An id without an account is the caller's mistake and throws, instead of being passed over in
    // silence.
    EXPECT_THROW(_server->SetAccountLocked("nobody", true), std::invalid_argument);
    // Every guest shares the guest account: locking it would close the guest button for all.
    EXPECT_THROW(_server->SetAccountLocked(kGuestId, true), std::invalid_argument);
    EXPECT_EQ(_server->Login(GameServer::GameNo, kGuestId, kGuestPassword).Code(), 1);
}

TEST_P(GameServerStoreTest, UserInfoGivesExactlyTheMembersTheGameReads) {
    // userNo is a pointer to the fixture's member, which Open has filled in by the time the test
    // body runs.
    struct Case {
        const char* id;
        const char* password;
        std::int64_t* userNo;
        bool isGuest;
    };
    for (const Case& c : {Case{kPupilId, kPupilPassword, &_pupilNo, false},
                          Case{kGuestId, kGuestPassword, &_guestNo, true}}) {
        SCOPED_TRACE(c.id);
        const std::string uuid = LoginUuid(c.id, c.password);
        GameReply reply = _server->UserInfo(GameServer::GameNo, uuid);
        ASSERT_EQ(reply.Code(), 1) << reply.body.dump();
        // The exact list of members is compared. startTime and endTime are absent because SetUp
        // opened the store without a closed period.
        EXPECT_EQ(Keys(reply.body), (std::vector<std::string>{"code", "data", "lastGrade", "lastStage"}));
        EXPECT_EQ(Keys(reply.body["data"]), (std::vector<std::string>{"isGuest", "userNo", "uuid"}));
        EXPECT_EQ(reply.body["data"]["userNo"], std::to_string(*c.userNo)); // text, not a number
        EXPECT_EQ(reply.body["data"]["uuid"], uuid);
        EXPECT_EQ(reply.body["data"]["isGuest"], c.isGuest);
        EXPECT_EQ(reply.body["lastGrade"], 0);
        EXPECT_EQ(reply.body["lastStage"], 0);
        // The reply also carries the user number outside the JSON body, here as an integer.
        EXPECT_EQ(reply.userNo, *c.userNo);
    }
}

TEST_P(GameServerStoreTest, ClosedPeriodMembersOnlyWhenOneIsSet) {
    struct Case {
        ClosedPeriod period;
        const char* startTime;
        const char* endTime;
    };
    // The second case has one-digit values: 9 and 5 must come out as 09:05, padded with zeros on
    // both sides. The first runs over midnight.
    for (const Case& c :
         {Case{{{22, 0}, {6, 0}}, "22:00", "06:00"}, Case{{{9, 5}, {13, 30}}, "09:05", "13:30"}}) {
        // The period is part of the settings a server is built with, so each case needs a new
        // server, and the login has to follow it.
        Open(c.period);
        GameReply reply = _server->UserInfo(GameServer::GameNo, LoginUuid());
        ASSERT_EQ(reply.Code(), 1);
        EXPECT_EQ(reply.body.value("startTime", ""), c.startTime);
        EXPECT_EQ(reply.body.value("endTime", ""), c.endTime);
    }
    Open(std::nullopt);
    GameReply open = _server->UserInfo(GameServer::GameNo, LoginUuid());
    EXPECT_FALSE(open.body.contains("startTime"));
    EXPECT_FALSE(open.body.contains("endTime"));
}

TEST_P(GameServerStoreTest, UnknownAndIdleSessionsAreRefused) {
    // An empty uuid, a well-formed one that was not issued and a piece of SQL all get the same
    // reply as an expired session.
    for (const char* uuid : {"", "00000000-0000-4000-8000-000000000000", "' OR 1=1 --"}) {
        GameReply reply = _server->UserInfo(GameServer::GameNo, uuid);
        EXPECT_EQ(reply.Code(), -1) << uuid;
        EXPECT_EQ(reply.Error(), GameTexts::SessionExpired);
    }
    // The session is live here, so the refusal comes from the game number alone.
    EXPECT_EQ(_server->UserInfo(3, LoginUuid()).Error(), GameTexts::WrongGame);

    // A login or user information keeps a session for the idle lifetime.
    const std::string uuid = LoginUuid();
    // The clock stops 10 seconds short of the idle lifetime. UserInfo then starts the lifetime
    // anew: the GameOver below comes 7180 seconds after the login, far past 3600, and is accepted
    // only because of that.
    _now += kIdleSeconds - 10;
    EXPECT_EQ(_server->UserInfo(GameServer::GameNo, uuid).Code(), 1);
    _now += kIdleSeconds - 10;
    EXPECT_EQ(_server->GameOver(_pupilNo, GameServer::GameNo, uuid).Code(), 1);
    // A heartbeat, which the game also sends when the pupil quits, keeps it only a short while: a
    // session does not outlive play by hours.
    _now += kAfterHeartbeatSeconds - 10;
    EXPECT_EQ(_server->GameOver(_pupilNo, GameServer::GameNo, uuid).Code(), 1);
    // One second past the 600 allowed since the last heartbeat. Under the idle lifetime of 3600
    // the session would still be live, so this shows that the shorter limit has taken over.
    _now += kAfterHeartbeatSeconds + 1;
    EXPECT_EQ(_server->UserInfo(GameServer::GameNo, uuid).Error(), GameTexts::SessionExpired);
    EXPECT_EQ(_server->GameOver(_pupilNo, GameServer::GameNo, uuid).Code(), -1);
    // The next login clears every expired session away; live ones stay.
    const std::string guest = LoginUuid(kGuestId, kGuestPassword);
    // The guest's login just above is what removed the session: the clean-up is not limited to the
    // account that logs in. Until then an expired session is refused but may still be stored.
    EXPECT_FALSE(_server->FindSession(uuid));
    const std::string fresh = LoginUuid();
    EXPECT_TRUE(_server->FindSession(fresh));
    // The guest's session was there when the pupil logged in again, so this shows that a login
    // leaves other accounts' live sessions alone.
    EXPECT_TRUE(_server->FindSession(guest));
}

TEST_P(GameServerStoreTest, AnAccountKeepsOnlyItsNewestSessions) {
    std::vector<std::string> uuids;
    for (int i = 0; i < 10; ++i) {
        uuids.push_back(LoginUuid());
        // Gives each login a time of its own, so there is no tie about which ones are the oldest.
        ++_now;
    }
    // Eight per account: the two oldest logins ended with the ninth and tenth.
    for (std::size_t i = 0; i < uuids.size(); ++i)
        EXPECT_EQ(_server->UserInfo(GameServer::GameNo, uuids[i]).Code(), i < 2 ? -1 : 1) << i;
    // Guests share one account, and one guest's login does not end another's.
    const std::string firstGuest = LoginUuid(kGuestId, kGuestPassword);
    // Together with the first that makes eleven guest logins, more than the eight an ordinary
    // account keeps.
    for (int i = 0; i < 10; ++i)
        LoginUuid(kGuestId, kGuestPassword);
    EXPECT_EQ(_server->UserInfo(GameServer::GameNo, firstGuest).Code(), 1);
}

TEST_P(GameServerStoreTest, SavedStagesBecomeTheLastPlayedAndAreListedInOrder) {
    const std::string uuid = LoginUuid();
    EXPECT_EQ(_server->SaveProgress(_pupilNo, GameServer::GameNo, 3, 2, 1, uuid).Code(), 1);
    _now += 200;
    EXPECT_EQ(_server->SaveProgress(_pupilNo, GameServer::GameNo, 4, 6, 5, uuid).Code(), 1);
    _now += 200;
    GameReply saved = _server->SaveProgress(_pupilNo, GameServer::GameNo, 3, 2, 2, uuid);
    EXPECT_EQ(saved.body, (nlohmann::json{{"code", 1}, {"data", nlohmann::json::object()}}));

    GameReply info = _server->UserInfo(GameServer::GameNo, uuid);
    // The last stage played is the one saved last, not the highest: grade 3 was saved after grade
    // 4, and 3 is what comes back.
    EXPECT_EQ(info.body["lastGrade"], 3);
    EXPECT_EQ(info.body["lastStage"], 2);
    // The list follows the time of clearing. The grade 4 stage stands between the two grade 3
    // stages, where an order by grade would have put it at the end.
    const std::vector<ProgressRecord> records = _server->ListProgress(_pupilNo);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].grade, 3);
    EXPECT_EQ(records[1].stageNum, 6);
    EXPECT_EQ(records[1].level, 5);
    EXPECT_EQ(records[2].level, 2);
    EXPECT_EQ(records[0].clearedAt, 1'700'000'000);
    // The third save came after two steps of 200 seconds, so its time is the start time plus 400.
    EXPECT_EQ(records[2].clearedAt, 1'700'000'400);
}

// The game sends a save again when its reply was lost: a stage is recorded once, with the time it
// was first cleared, and every copy is answered as a success.
TEST_P(GameServerStoreTest, ASaveArrivingAgainRecordsItsStageOnce) {
    const std::string uuid = LoginUuid();
    // A second live login of the same pupil. The repeat sent with it in the middle round must be
    // recognised too, so a stage is told apart by user, grade, main stage and sub stage and not by
    // session.
    const std::string other = LoginUuid();
    EXPECT_EQ(_server->SaveProgress(_pupilNo, GameServer::GameNo, 3, 2, 1, uuid).Code(), 1);
    for (int i = 0; i < 3; ++i) {
        // Each repeat comes later than the first save. If one of them overwrote the record,
        // clearedAt would be 100 to 300 seconds past the start time.
        _now += 100;
        EXPECT_EQ(_server->SaveProgress(_pupilNo, GameServer::GameNo, 3, 2, 1, i == 1 ? other : uuid).Code(),
                  1);
    }
    EXPECT_EQ(_server->SaveProgress(_pupilNo, GameServer::GameNo, 3, 2, 2, uuid).Code(), 1);
    const std::vector<ProgressRecord> records = _server->ListProgress(_pupilNo);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, 1);
    EXPECT_EQ(records[0].clearedAt, 1'700'000'000);
    EXPECT_EQ(records[1].level, 2);
}

TEST_P(GameServerStoreTest, ProgressOutsideTheStageGridIsRefused) {
    const std::string uuid = LoginUuid();
    struct Case {
        const char* name;
        int gameNo, grade, stageNum, level;
        std::string error;
    };
    // The values lie just outside the grid: 0 and 7 for grade and main stage, 0 and 6 for the sub
    // stage. The other numbers in each row are valid and the login is live, so the named field
    // alone causes the refusal.
    const std::vector<Case> cases = {
        {"grade 0", 2, 0, 1, 1, GameTexts::BadField("grade")},
        {"grade 7", 2, 7, 1, 1, GameTexts::BadField("grade")},
        {"main stage 0", 2, 3, 0, 1, GameTexts::BadField("stageNum")},
        {"main stage 7", 2, 3, 7, 1, GameTexts::BadField("stageNum")},
        {"sub stage 0", 2, 3, 1, 0, GameTexts::BadField("level")},
        {"sub stage 6", 2, 3, 1, 6, GameTexts::BadField("level")},
        {"another game", 1, 3, 1, 1, GameTexts::WrongGame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameReply reply = _server->SaveProgress(_pupilNo, c.gameNo, c.grade, c.stageNum, c.level, uuid);
        EXPECT_EQ(reply.Code(), -1);
        EXPECT_EQ(reply.Error(), c.error);
    }
    EXPECT_TRUE(_server->ListProgress(_pupilNo).empty());
    // Besides the missing records, the account's last grade is still 0: a refused save must not
    // change what the pupil is told at the next visit.
    EXPECT_EQ(_server->FindAccount(kPupilId)->lastGrade, 0);
}

// User numbers run 1, 2, 3...: a save is taken only with a live login (its uuid) of the user it
// names, and every refusal gets the same reply, so neither numbers nor logins can be probed.
TEST_P(GameServerStoreTest, ProgressNeedsALiveLoginOfItsOwnUserAndRefusalsReadAlike) {
    const std::int64_t lockedNo = _server->AddAccount({"locked01", "locked-pass", "", "", 3});
    const std::int64_t idleNo = _server->AddAccount({"idle01", "idle-pass", "", "", 3});
    const std::int64_t otherNo = _server->AddAccount({"other01", "other-pass", "", "", 3});
    // Logged in before the lock, because a locked account gets no new session. An earlier uuid is
    // the only one such an account can present.
    const std::string lockedUuid = LoginUuid("locked01", "locked-pass");
    _server->SetAccountLocked("locked01", true);
    const std::string guestUuid = LoginUuid(kGuestId, kGuestPassword);
    const std::string idleUuid = LoginUuid("idle01", "idle-pass");
    _now += kIdleSeconds + 1; // idle01's login is no longer live
    // These two logins are made after the clock has moved, so they are the live ones the cases
    // below rely on.
    const std::string uuid = LoginUuid();
    const std::string otherUuid = LoginUuid("other01", "other-pass");

    // No account has the number 999. The reply to it is the pattern for the rest: every case is
    // compared with this whole body, so a different text or an extra member for one reason would
    // give that reason away.
    const nlohmann::json refused = _server->SaveProgress(999, GameServer::GameNo, 3, 1, 1, uuid).body;
    EXPECT_EQ(refused.value("code", 0), -1);
    EXPECT_EQ(refused.value("error", ""), GameTexts::SessionExpired);
    struct Case {
        const char* name;
        std::int64_t userNo;
        std::string uuid;
    };
    const std::vector<Case> cases = {
        {"another pupil's live login", otherNo, uuid},
        {"no uuid", _pupilNo, ""},
        {"a uuid of nobody", _pupilNo, "00000000-0000-4000-8000-000000000000"},
        {"the login no longer live", idleNo, idleUuid},
        {"locked", lockedNo, lockedUuid},
        {"the shared guest", _guestNo, guestUuid},
        {"the guest's login for a pupil", _pupilNo, guestUuid},
        {"negative", -1, uuid},
        {"zero", 0, uuid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_server->SaveProgress(c.userNo, GameServer::GameNo, 3, 1, 1, c.uuid).body, refused);
    }
    // Looks under every account and not just the one named in a case, since a save could also have
    // been booked to the owner of the uuid.
    for (std::int64_t userNo : {_pupilNo, otherNo, idleNo, lockedNo, _guestNo})
        EXPECT_TRUE(_server->ListProgress(userNo).empty()) << userNo;

    // The same stage as in the refused cases, now with the matching login. Its success shows that
    // the stage values were not what caused the refusals.
    EXPECT_EQ(_server->SaveProgress(_pupilNo, GameServer::GameNo, 3, 1, 1, uuid).Code(), 1);
    EXPECT_EQ(_server->SaveProgress(otherNo, GameServer::GameNo, 3, 1, 1, otherUuid).Code(), 1);
    // Heartbeats keep the login live; once they stop, its saves stop too.
    _now += kIdleSeconds - 5;
    EXPECT_EQ(_server->GameOver(_pupilNo, GameServer::GameNo, uuid).Code(), 1);
    _now += kAfterHeartbeatSeconds - 5;
    EXPECT_EQ(_server->SaveProgress(_pupilNo, GameServer::GameNo, 3, 1, 2, uuid).Code(), 1);
    _now += kAfterHeartbeatSeconds + 1;
    EXPECT_EQ(_server->SaveProgress(_pupilNo, GameServer::GameNo, 3, 1, 3, uuid).body, refused);
    // Sub stages 1 and 2 were recorded; the late save for sub stage 3 was not.
    EXPECT_EQ(_server->ListProgress(_pupilNo).size(), 2u);
}

TEST_P(GameServerStoreTest, GameOverCountsHeartbeatsOfTheUsersOwnSession) {
    const std::string uuid = LoginUuid();
    _now += 60;
    EXPECT_EQ(_server->GameOver(_pupilNo, GameServer::GameNo, uuid).Code(), 1);
    _now += 60;
    EXPECT_EQ(_server->GameOver(_pupilNo, GameServer::GameNo, uuid).Code(), 1);
    std::optional<SessionInfo> session = _server->FindSession(uuid);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->heartbeats, 2);
    // Two heartbeats 60 seconds apart put the last sign of life 120 seconds after the login.
    EXPECT_EQ(session->lastSeenAt, session->createdAt + 120);

    EXPECT_EQ(_server->GameOver(_guestNo, GameServer::GameNo, uuid).Code(), -1) << "someone else's session";
    EXPECT_EQ(_server->GameOver(_pupilNo, GameServer::GameNo, "no-such-session").Code(), -1);
    EXPECT_EQ(_server->GameOver(_pupilNo, 5, uuid).Error(), GameTexts::WrongGame);
    // A heartbeat with another user's number, an unknown uuid or the wrong game is refused and
    // must not be counted on the session either.
    EXPECT_EQ(_server->FindSession(uuid)->heartbeats, 2);
}

TEST_P(GameServerStoreTest, UnfitAccountsAreRejected) {
    struct Case {
        const char* name;
        NewAccount account;
    };
    // Each row has one fault, so an exception points to that rule. The bytes are chosen to break
    // UTF-8: \xff does not occur in it at all, and \xc3 starts a two-byte character that \x28
    // cannot continue. Grade 0 in the other rows is itself a valid value.
    const std::vector<Case> cases = {
        {"taken id", {kPupilId, "pw", "", "", 0}},
        {"taken by the guest", {kGuestId, "pw", "", "", 0}},
        {"empty id", {"", "pw", "", "", 0}},
        {"id with a space", {"a b", "pw", "", "", 0}},
        {"id with a line break", {"a\nb", "pw", "", "", 0}},
        {"id not UTF-8", {"a\xff", "pw", "", "", 0}},
        {"id of 65 bytes", {std::string(65, 'a'), "pw", "", "", 0}},
        {"empty password", {"pupil02", "", "", "", 0}},
        {"grade 7", {"pupil02", "pw", "", "", 7}},
        {"name with a tab", {"pupil02", "pw", "a\tb", "", 0}},
        {"school not UTF-8", {"pupil02", "pw", "", "\xc3\x28", 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(_server->AddAccount(c.account), std::invalid_argument);
    }
    // Four of the rows use this id; none of them may leave an account behind after the exception.
    EXPECT_FALSE(_server->FindAccount("pupil02"));
    EXPECT_THROW(_server->EnsureGuestAccount(kPupilId, "pw"), std::invalid_argument)
        << "a pupil's account must not turn into the guest";
}

TEST_P(GameServerStoreTest, SqlLookingTextIsStoredAndReturnedVerbatim) {
    // Underscores take the place of spaces because an id with a space is rejected, as the test
    // above shows. The password, name and school have no such limit.
    const std::string id = "x');DROP_TABLE_accounts;--";
    const std::string password = "' OR 1=1; DELETE FROM progress; --";
    const std::string name = "Robert'); DROP TABLE accounts; --";
    const std::string school = "\"; UPDATE accounts SET is_locked = 1; --";
    const std::int64_t userNo = _server->AddAccount({id, password, name, school, 3});
    const std::string uuid = LoginUuid(id.c_str(), password.c_str());
    EXPECT_EQ(_server->SaveProgress(userNo, GameServer::GameNo, 3, 1, 1, uuid).Code(), 1);

    std::optional<AccountInfo> account = _server->FindAccount(id);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->name, name);
    EXPECT_EQ(account->school, school);
    // The school's text would set is_locked on the accounts if it were ever run as SQL, so this
    // flag and the login after it would show it.
    EXPECT_FALSE(account->isLocked);
    EXPECT_EQ(_server->Login(GameServer::GameNo, id, password).Code(), 1);
    // Everything else is untouched.
    EXPECT_EQ(_server->Login(GameServer::GameNo, kPupilId, kPupilPassword).Code(), 1);
    // The password contains a DELETE on the progress table; the record saved above must still be
    // there after the logins.
    EXPECT_EQ(_server->ListProgress(userNo).size(), 1u);
}

// A parameterised suite runs only where it is instantiated: these two lines make every TEST_P
// above run once on each store. Another kind of store needs a line of its own.
INSTANTIATE_TEST_SUITE_P(SQLite, GameServerStoreTest, testing::Values(TestSupport::StoreKind::Sqlite));
INSTANTIATE_TEST_SUITE_P(PostgreSQL, GameServerStoreTest, testing::Values(TestSupport::StoreKind::Postgres));

TEST(GameServerFileTest, PasswordsAreKeptAsSaltedHashesAcrossRestarts) {
    TestSupport::TempFolder folder;
    const std::string path = folder.File("store.db");
    {
        // The inner block closes this server before the file is read directly below, so what is
        // read is what a stopped server leaves behind.
        GameServer server(path);
        server.AddAccount({"pupil01", "same-password", "", "", 0});
        server.AddAccount({"pupil02", "same-password", "", "", 0});
        server.EnsureGuestAccount("guest", "first");
    }
    std::vector<std::string> hashes;
    {
        SqliteDatabase db(path);
        // The guest is filtered out, which leaves the two pupils with the same password, in the
        // order they were added.
        auto select = db.Prepare("SELECT password_hash FROM accounts WHERE is_guest = 0 ORDER BY user_no");
        while (select.Step())
            hashes.push_back(select.ColumnText(0));
    }
    ASSERT_EQ(hashes.size(), 2u);
    for (const std::string& hash : hashes) {
        // rfind with position 0 can match only at the very start, so this tests for the prefix
        // without searching the rest of the hash.
        EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
        EXPECT_EQ(hash.find("same-password"), std::string::npos);
    }
    EXPECT_NE(hashes[0], hashes[1]) << "equal passwords must get different salts";

    GameServer reopened(path);
    EXPECT_EQ(reopened.Login(GameServer::GameNo, "pupil02", "same-password").Code(), 1);
    // A new guest password replaces the old one.
    reopened.EnsureGuestAccount("guest", "second");
    // The first server stored "first" in this file, so its failure here shows that the call
    // replaced the stored hash and did not merely find the account present.
    EXPECT_EQ(reopened.Login(GameServer::GameNo, "guest", "first").Code(), -1);
    EXPECT_EQ(reopened.Login(GameServer::GameNo, "guest", "second").Code(), 1);
}

TEST(GameServerFileTest, ANewDatabaseFileIsTheOwnersAlone) {
    TestSupport::TempFolder folder;
    const std::string path = folder.File("store.db");
    GameServer server(path);
    server.AddAccount({"pupil01", "pupil-pass", "", "", 0});
    // In write-ahead mode SQLite keeps these two files next to the database, and recent data can
    // sit in -wal, so they need the same protection. They are checked while the server is still
    // open because SQLite normally removes them when the last connection closes.
    for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0) << file;
        // The mask drops the file type bits that st_mode also holds and leaves the permissions:
        // read and write for the owner, nothing for anyone else.
        EXPECT_EQ(status.st_mode & 0777, 0600u) << file;
    }
}

// A file the server may not write is refused at start with the reason, instead of a server that
// answers every save with 500. Tried in a child process that is not root (root writes anything).
TEST(GameServerFileTest, ADatabaseFileThatCannotBeWrittenIsRefusedAtStart) {
    TestSupport::TempFolder folder;
    const std::string path = folder.File("store.db");
    { GameServer made(path); }
    // The child runs as another user and must be able to enter the folder and read the file, so
    // that writing is the only thing that fails. 0755 lets others enter without creating files,
    // and 0644 lets them read without writing.
    ASSERT_EQ(::chmod(folder.File("").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    for (const char* journal : {"-wal", "-shm"})
        std::filesystem::remove(path + journal);
    // Carries the child's message back, because memory is not shared after the fork.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // The group has to be given up first: once the user is no longer root, setgid is not
        // permitted. Exit code 3 tells the parent that the attempt could not be made under the
        // right conditions.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
        if (::geteuid() == 0) _exit(3);
        // This is what arrives if the constructor does not throw, so the failed check below prints
        // that the server started.
        std::string message = "started";
        try {
            GameServer server(path);
        } catch (const std::exception& error) {
            message = error.what();
        }
        (void)!::write(pipeFds[1], message.data(), message.size());
        // The child must leave through _exit. Returning would run the folder's destructor and the
        // remaining tests in a second process, and exit would run the clean-up handlers inherited
        // from the parent.
        _exit(0);
    }
    ::close(pipeFds[1]);
    std::string message;
    char chunk[512];
    // read returns 0 only when no write end is open any more. The parent closed its own copy
    // above; had it kept it, this loop would wait for ever after the child's exit.
    for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        message.append(chunk, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not give up root";
    EXPECT_NE(message.find("cannot be written"), std::string::npos) << message;
}

// The file is replaced under a running server (a backup put back): its old connection can no
// longer write, and the next request opens the file again instead of failing for ever.
TEST(GameServerFileTest, AFileReplacedUnderTheServerIsOpenedAgain) {
    TestSupport::TempFolder folder;
    const std::string path = folder.File("store.db");
    GameServer server(path);
    const std::int64_t userNo = server.AddAccount({"pupil01", "pupil-pass", "", "", 0});
    {
        SqliteDatabase copy(path);
        // VACUUM INTO writes a complete database that includes changes still in the -wal file,
        // which a plain copy of store.db would miss.
        copy.ExecConstant(("VACUUM INTO '" + folder.File("copy.db") + "'").c_str());
    }
    // The rename puts another file at the path, while the server's open connection still refers to
    // the old one, which no longer has a name.
    std::filesystem::rename(folder.File("copy.db"), path);
    // The journal files left here belong to the old database and must not be paired with the new
    // file when it is opened.
    for (const char* journal : {"-wal", "-shm"})
        std::filesystem::remove(path + journal);
    // A login stores a session, so it needs a store it can write to; success means the server has
    // already moved to the new file.
    const GameReply login = server.Login(GameServer::GameNo, "pupil01", "pupil-pass");
    ASSERT_EQ(login.Code(), 1) << login.body.dump();
    const std::string uuid = login.body["data"].value("uuid", "");
    EXPECT_EQ(server.SaveProgress(userNo, GameServer::GameNo, 3, 1, 1, uuid).Code(), 1);
    // A second server opens the file by its path. A save that had gone to the old, nameless file
    // would not be visible to it, and the list would be empty.
    EXPECT_EQ(GameServer(path).ListProgress(userNo).size(), 1u) << "the save is in the file now at the path";
}

TEST(ClockTimeTest, OnlyTwoDigitHoursAndMinutesAreTimes) {
    struct Case {
        const char* text;
        bool valid;
        ClockTime time;
    };
    // The valid times include both ends of the day, 00:00 and 23:59; 24:00 and 12:60 lie just past
    // the limits. A missing zero, seconds, a leading space or another separator are refused, not
    // repaired.
    const std::vector<Case> cases = {
        {"00:00", true, {0, 0}}, {"23:59", true, {23, 59}}, {"09:05", true, {9, 5}}, {"9:00", false, {}},
        {"24:00", false, {}},    {"12:60", false, {}},      {"12:00:00", false, {}}, {" 12:00", false, {}},
        {"12-00", false, {}},    {"", false, {}},           {"ab:cd", false, {}},
    };
    for (const Case& c : cases) {
        std::optional<ClockTime> parsed = ClockTime::Parse(c.text);
        EXPECT_EQ(parsed.has_value(), c.valid) << c.text;
        // A text that is wrongly accepted has already been reported above; its row has no real
        // time to compare with.
        if (parsed && c.valid) {
            EXPECT_EQ(*parsed, c.time) << c.text;
            // Printing a parsed time must give the text back exactly, which for 09:05 means that
            // both zeros return.
            EXPECT_EQ(parsed->ToString(), c.text);
        }
    }
}

} // namespace
} // namespace SorvaneServer
