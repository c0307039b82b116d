// The client against the reference server run as its own program: a pupil's whole run, with the
// server's records read back from its database, and the fail-all mode's count of attempts.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "data/SvNetDataCenter.h"
#include "platform/core/Log.h"
#include "tests/server/client/NetworkManagerTestSupport.h"
#include "tools/sorvane-game-server/game/GameServer.h"

namespace NetworkManagerTests {
namespace {

using Kavro::Sorvane::eGrade;
using Kavro::Sorvane::eMainStage;
using Kavro::Sorvane::SvNetDataCenter;

// Each test starts the server as a separate program, points NetworkManager at its address and
// drives the client through engine frames. RunUntil waits for a visible effect of a reply; Settle
// lets outstanding requests finish before counts are compared. The server must be stopped before
// its database is opened for reading.
class NetworkManagerReferenceServer : public ClientTest {
protected:
    TempFolder folder;
};

TEST_F(NetworkManagerReferenceServer, APupilsRunIsRecordedAndNoSecretReachesTheLog) {
    const std::string db = folder.File("game.db");
    // Hangul, a space and "&" make the form encoding matter: a raw "&" would end the password
    // field early and the second login would be refused.
    const std::string password = "새솔 비밀-pw&1";
    {
        // The store lives in its own block, so it is closed before the server program opens the
        // same database. The account gets number 1, which the client later reports as userNo "1".
        SorvaneServer::GameServer store(db);
        SorvaneServer::NewAccount account;
        account.loginId = "pupil01";
        account.password = password;
        account.grade = 4;
        ASSERT_EQ(store.AddAccount(account), 1);
    }
    const std::string serverLog = folder.File("serve.log");
    ReferenceServer server({"--db", db, "--closed-from", "22:00", "--closed-until", "06:00"}, serverLog);
    ASSERT_TRUE(server.Running()) << ReadFile(serverLog);
    NetworkManager::SetServerUrl(server.Url());
    now = At(2025, 3, 2, 12, 0);

    // Capturing starts before the first login, so the search at the end covers both passwords and
    // the session uuid.
    Kavro::LogCapture log;
    // A wrong password first: the server's text on the login screen, and the buttons work again.
    Type("pupil01", "not-the-password");
    NetworkManager::AndroidLogin(false);
    ASSERT_TRUE(RunUntil([&] { return errorObject->ActiveSelf(); }));
    EXPECT_EQ(errorText->GetText(), "아이디 또는 비밀번호가 올바르지 않습니다.");
    EXPECT_FALSE(NetworkManager::isLoginning);

    Type("pupil01", password);
    NetworkManager::AndroidLogin(false);
    ASSERT_TRUE(RunUntil([&] { return !loginNode->ActiveSelf(); }));
    // Kept in a local because the session lookup and the log search come after the client is
    // dropped.
    const std::string sessionUuid = NetworkManager::uuid;
    ASSERT_FALSE(sessionUuid.empty());

    NetworkManager::Login();
    ASSERT_TRUE(RunUntil([&] { return NetworkManager::isLogin && Sent("game/over") == 1; }));
    Settle();
    EXPECT_EQ(NetworkManager::userNo, "1");
    EXPECT_EQ(NetworkManager::uuid, sessionUuid);
    EXPECT_FALSE(NetworkManager::isGuestLogin);
    EXPECT_EQ(NetworkManager::shutDownStartDateTime, At(2025, 3, 2, 22, 0));
    // The end is 06:00 of the same date, earlier than the start: the period runs over midnight and
    // the date is not moved on.
    EXPECT_EQ(NetworkManager::shutDownEndDateTime, At(2025, 3, 2, 6, 0));
    EXPECT_FALSE(popup->IsOpen()) << "noon is outside 22:00-06:00";

    NetworkManager::StageClear(3, 2, 4);
    // The log line is written once the reply was handled, so it marks that the record was saved.
    ASSERT_TRUE(RunUntil([&] { return log.Contains("NetworkManager.StageClear"); }));
    Settle();

    // The next user information names the stage just cleared.
    SvNetDataCenter::Grade = eGrade::Es1;
    // Both choices are put back to other values, so Es3 and Stage2 can come only from the second
    // reply.
    SvNetDataCenter::MainStage = eMainStage::None;
    NetworkManager::Login();
    ASSERT_TRUE(RunUntil([&] { return SvNetDataCenter::MainStage == eMainStage::Stage2; }));
    EXPECT_EQ(SvNetDataCenter::Grade, eGrade::Es3);
    Settle();

    // The game-finish button, then the application quits: each tells the server.
    NetworkManager::QuitGame(true);
    Settle();
    // Counted before the quit, which itself sends one more "game/over".
    const int sentBeforeQuit = Sent("game/over");
    engine.Quit();
    EXPECT_EQ(Sent("game/over"), sentBeforeQuit + 1);
    // The client goes first, then the server stops, and then the database is opened again below.
    DropClient();
    ASSERT_EQ(server.Stop(), 0);

    // Every request went out once; nothing failed.
    EXPECT_EQ(Sent("game/login"), 2);
    EXPECT_EQ(Sent("game/userInfo"), 2);
    EXPECT_EQ(Sent("game/prog/save"), 1);
    EXPECT_EQ(sentBeforeQuit, 3) << "two heartbeats and the finish button";

    SorvaneServer::GameServer store(db);
    std::optional<SorvaneServer::AccountInfo> account = store.FindAccount("pupil01");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->lastGrade, 3);
    EXPECT_EQ(account->lastStage, 2);
    std::vector<SorvaneServer::ProgressRecord> progress = store.ListProgress(account->userNo);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].grade, 3);
    EXPECT_EQ(progress[0].stageNum, 2);
    EXPECT_EQ(progress[0].level, 4);
    std::optional<SorvaneServer::SessionInfo> session = store.FindSession(sessionUuid);
    ASSERT_TRUE(session);
    // Two heartbeats, the finish button and the application quit make 4. This is the server's own
    // count, so it proves arrival and not just sending.
    EXPECT_EQ(session->heartbeats, 4) << "the quit on application exit reached the server";

    const std::string written = ReadFile(serverLog);
    EXPECT_NE(written.find("POST /api/game/prog/save code=1 userNo=1"), std::string::npos) << written;
    for (const Kavro::LogEntry& entry : log.Entries()) {
        EXPECT_EQ(entry.text.find(password), std::string::npos) << entry.text;
        EXPECT_EQ(entry.text.find("not-the-password"), std::string::npos) << entry.text;
        EXPECT_EQ(entry.text.find(sessionUuid), std::string::npos) << entry.text;
    }
}

TEST_F(NetworkManagerReferenceServer, AServerThatFailsEveryRequestReceivesSixtyOnePostsOfEach) {
    const std::string serverLog = folder.File("serve.log");
    ReferenceServer server({"--fail-all"}, serverLog);
    ASSERT_TRUE(server.Running()) << ReadFile(serverLog);
    NetworkManager::SetServerUrl(server.Url());
    // A separate HTTP client reads the counter, so the question does not pass through
    // NetworkManager.
    httplib::Client client("127.0.0.1", server.Port());

    NetworkManager::AndroidLogin(true);
    Settle();
    NetworkManager::Login();
    Settle();
    // A stage record goes out only for a login the server knows.
    NetworkManager::userNo = "1";
    NetworkManager::isLogin = true;
    NetworkManager::StageClear(1, 1, 1);
    Settle();
    // QuitGame needs a user number but no login: it still makes its 61 attempts with this off.
    NetworkManager::isLogin = false;
    NetworkManager::QuitGame(false);
    Settle();
    // Extra frames give a surplus retry the chance to show up before the count is read.
    backend.StepFrames(30);

    httplib::Result counted = client.Get("/api/debug/request-count");
    ASSERT_TRUE(counted);
    nlohmann::json count = nlohmann::json::parse(counted->body);
    // One first attempt and 60 retries for each of four operations: 4 * 61 = 244. The loop below
    // checks each path, since a surplus on one could hide a shortage on another.
    EXPECT_EQ(count["count"], 4 * 61) << count.dump();
    for (const char* path :
         {"/api/game/login", "/api/game/userInfo", "/api/game/prog/save", "/api/game/over"})
        EXPECT_EQ(count["paths"].value(path, 0), 61) << path << " " << count.dump();
    EXPECT_FALSE(NetworkManager::isLogin);
    EXPECT_FALSE(NetworkManager::isLoginning) << "a login that never gets an answer gives the buttons back";
    EXPECT_EQ(errorText->text, NetworkManager::LoginUnreachableMessage);
    EXPECT_FALSE(popup->IsOpen());
    // Without a user number, the application quitting sends no further "game/over".
    NetworkManager::userNo.clear();
    DropClient();
}

} // namespace
} // namespace NetworkManagerTests
