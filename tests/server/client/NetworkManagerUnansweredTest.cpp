// What the client does when the server does not answer: a login gives the buttons back with a
// message on the login screen, and a stage record waits on the device until the server answers
// again for the same pupil, then goes (oldest first, with the uuid of the login in use).
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SvDeviceStore.h"
#include "framework/data/SimpleDictionary.h"
#include "platform/core/Log.h"
#include "server/ProgressOutbox.h"
#include "tests/server/client/NetworkManagerTestSupport.h"

namespace NetworkManagerTests {
namespace {

using Kavro::Sorvane::SvDeviceStore;
using Record = ProgressOutbox::Record;

constexpr const char* kRefused = "http://127.0.0.1:1"; // nothing listens there
constexpr const char* kTaken = R"({"code": 1, "data": {}})";

class NetworkManagerUnanswered : public ClientTest {
protected:
    // Logged in as pupil `userNo` with the login `uuid`, as after a user information reply.
    void LoggedIn(const std::string& userNo, const std::string& uuid) {
        NetworkManager::isLogin = true;
        NetworkManager::userNo = userNo;
        NetworkManager::uuid = uuid;
    }
    std::vector<Fields> Saves() const {
        std::vector<Fields> out;
        for (const auto& r : canned.Requests())
            if (r.path == "game/prog/save") out.push_back(r.fields);
        return out;
    }
    static Fields Save(const std::string& userNo, int grade, int stage, int level, const std::string& uuid) {
        return {{"userNo", userNo},
                {"gameNo", "2"},
                {"grade", std::to_string(grade)},
                {"stageNum", std::to_string(stage)},
                {"level", std::to_string(level)},
                {"uuid", uuid}};
    }
    static std::vector<Record> Waiting() {
        std::vector<Record> out;
        for (const auto& e : ProgressOutbox::Entries())
            out.push_back(e.record);
        return out;
    }
};

TEST_F(NetworkManagerUnanswered, ALoginNobodyAnswersGivesTheButtonsBackWithAMessage) {
    struct Case {
        const char* name;
        bool refused; // no server at all, else an HTTP error to every attempt
    };
    for (const Case& c : {Case{"connection refused", true}, Case{"HTTP 503", false}}) {
        SCOPED_TRACE(c.name);
        NetworkManager::ResetState();
        NetworkManager::OnRequestSent = [this](const std::string& path) { sent.push_back(path); };
        sent.clear();
        errorObject->SetActive(false);
        canned.Answer("game/login", 503, "busy");
        NetworkManager::SetServerUrl(c.refused ? kRefused : canned.Url());
        Type("pupil01", "pw");

        NetworkManager::AndroidLogin(false);
        ASSERT_TRUE(RunUntil([&] { return errorObject->ActiveSelf(); }));
        EXPECT_EQ(Sent("game/login"), 61);
        EXPECT_EQ(errorText->GetText(), NetworkManager::LoginUnreachableMessage);
        EXPECT_FALSE(NetworkManager::isLoginning);
        EXPECT_TRUE(loginNode->ActiveSelf());

        // The server is back: the next press logs in as usual.
        NetworkManager::SetServerUrl(canned.Url());
        canned.Answer("game/login", 200, R"({"code": 1, "data": {"uuid": "u-1"}})");
        NetworkManager::AndroidLogin(false);
        Settle();
        EXPECT_EQ(NetworkManager::uuid, "u-1");
        EXPECT_FALSE(loginNode->ActiveSelf());
        loginNode->SetActive(true);
    }
}

TEST_F(NetworkManagerUnanswered, StageRecordsWaitOnTheDeviceAndGoOldestFirstWithTheUuidInUse) {
    LoggedIn("9", "u-1");
    NetworkManager::SetServerUrl(kRefused);
    NetworkManager::StageClear(3, 2, 5);
    EXPECT_EQ(ProgressOutbox::LastSave(), ProgressOutbox::eLastSave::Sending);
    Settle();
    NetworkManager::StageClear(4, 1, 1);
    Settle();
    EXPECT_EQ(Sent("game/prog/save"), 2 * 61);
    EXPECT_EQ(ProgressOutbox::LastSave(), ProgressOutbox::eLastSave::Waiting);
    EXPECT_EQ(Waiting(), (std::vector<Record>{{"9", "", 3, 2, 5}, {"9", "", 4, 1, 1}}));
    {
        // Kept in the store on disk, for a later run.
        Kavro::SimpleDictionary stored;
        stored.Load(SvDeviceStore::Path());
        EXPECT_EQ(stored.Count(), 2);
    }

    // The server is back, for a login with another uuid. The heartbeat gets through and both go,
    // in order; a stage cleared while they are on their way goes after them.
    NetworkManager::SetServerUrl(canned.Url());
    canned.Answer("game/prog/save", 200, kTaken);
    NetworkManager::uuid = "u-2";
    NetworkManager::QuitGame(false);
    NetworkManager::StageClear(5, 5, 5);
    Settle();
    EXPECT_EQ(Saves(), (std::vector<Fields>{Save("9", 3, 2, 5, "u-2"), Save("9", 4, 1, 1, "u-2"),
                                            Save("9", 5, 5, 5, "u-2")}));
    EXPECT_TRUE(Waiting().empty());
    EXPECT_EQ(ProgressOutbox::LastSave(), ProgressOutbox::eLastSave::Sent);
    Kavro::SimpleDictionary stored;
    stored.Load(SvDeviceStore::Path());
    EXPECT_EQ(stored.Count(), 0);
}

TEST_F(NetworkManagerUnanswered, AnotherPupilsRecordsWaitForThatPupilsNextLogin) {
    LoggedIn("9", "u-9");
    NetworkManager::SetServerUrl(kRefused);
    NetworkManager::StageClear(5, 6, 5);
    Settle();
    ASSERT_EQ(Waiting().size(), 1u);

    // Another pupil on the same tablet: the server answers, but the record is not theirs.
    NetworkManager::SetServerUrl(canned.Url());
    canned.Answer("game/prog/save", 200, kTaken);
    LoggedIn("7", "u-7");
    NetworkManager::QuitGame(false);
    Settle();
    EXPECT_TRUE(Saves().empty());

    // Pupil 9 logs in again: right after the user information the record goes with the new uuid.
    canned.Answer("game/userInfo", 200, R"({"code": 1, "data": {"userNo": "9", "uuid": "u-9b"}})");
    NetworkManager::Login();
    Settle();
    EXPECT_EQ(Saves(), (std::vector<Fields>{Save("9", 5, 6, 5, "u-9b")}));
    EXPECT_TRUE(Waiting().empty());
    DropClient(); // the heartbeat the login started
}

TEST_F(NetworkManagerUnanswered, ARecordClearedBeforeTheUserNumberArrivedGoesWithIt) {
    // The login went through, the user information did not: the record names the login id.
    NetworkManager::loginId = "pupil01";
    NetworkManager::uuid = "u-1";
    Kavro::LogCapture log;
    NetworkManager::StageClear(3, 1, 2);
    Settle();
    EXPECT_EQ(Sent("game/prog/save"), 0) << "a record without a user number is not sent";
    EXPECT_EQ(ProgressOutbox::LastSave(), ProgressOutbox::eLastSave::Waiting);
    EXPECT_EQ(Waiting(), (std::vector<Record>{{"", "pupil01", 3, 1, 2}}));

    canned.Answer("game/prog/save", 200, kTaken);
    canned.Answer("game/userInfo", 200, R"({"code": 1, "data": {"userNo": "12", "uuid": "u-1"}})");
    NetworkManager::Login();
    Settle();
    EXPECT_EQ(Saves(), (std::vector<Fields>{Save("12", 3, 1, 2, "u-1")}));
    DropClient();
}

TEST_F(NetworkManagerUnanswered, AnAnswerDecidesWhetherARecordWaitsAndForWhat) {
    struct Case {
        const char* name;
        std::string reply;
        bool waits;
        int resentOnRequest; // sent again when another request is answered
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"taken", kTaken, false, 0, nullptr},
        // An expired login is refused too: the record waits for the next login, not the next request.
        {"refused", R"({"code": -1, "error": "expired"})", true, 0, "it waits for the next login"},
        // A proxy's page or a broken reply is no answer of the server's.
        {"unreadable", "<html>log in to the school network</html>", true, 1, "the reply could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SorvaneTests::DeviceStoreFolder fresh;
        NetworkManager::ResetState();
        LoggedIn("9", "u-1");
        canned.Answer("game/prog/save", 200, c.reply);
        Kavro::LogCapture log;
        NetworkManager::StageClear(3, 2, 1);
        Settle();
        EXPECT_EQ(Waiting().size(), c.waits ? 1u : 0u);
        EXPECT_EQ(ProgressOutbox::LastSave(),
                  c.waits ? ProgressOutbox::eLastSave::Waiting : ProgressOutbox::eLastSave::Sent);
        if (c.logged) EXPECT_TRUE(log.Contains(c.logged));
        int before = static_cast<int>(Saves().size());
        NetworkManager::QuitGame(false);
        Settle();
        EXPECT_EQ(static_cast<int>(Saves().size()) - before, c.resentOnRequest);
    }
}

TEST_F(NetworkManagerUnanswered, ARefusedRecordGoesOnceMoreAfterTheNextLoginThenIsDropped) {
    for (bool takenAfterLogin : {true, false}) {
        SCOPED_TRACE(takenAfterLogin ? "taken after the login" : "refused again");
        SorvaneTests::DeviceStoreFolder fresh;
        NetworkManager::ResetState();
        LoggedIn("9", "u-old");
        canned.Answer("game/prog/save", 200, R"({"code": -1, "error": "expired"})");
        NetworkManager::StageClear(4, 3, 2);
        Settle();
        ASSERT_EQ(Waiting().size(), 1u);

        if (takenAfterLogin) canned.Answer("game/prog/save", 200, kTaken);
        canned.Answer("game/userInfo", 200, R"({"code": 1, "data": {"userNo": "9", "uuid": "u-new"}})");
        Kavro::LogCapture log;
        NetworkManager::Login();
        Settle();
        ASSERT_FALSE(Saves().empty());
        EXPECT_EQ(Saves().back(), Save("9", 4, 3, 2, "u-new"));
        EXPECT_TRUE(Waiting().empty());
        EXPECT_EQ(log.Contains("refused a stage record again"), !takenAfterLogin);
        DropClient();
    }
}

int Dropped(const Kavro::LogCapture& log) {
    int n = 0;
    for (const Kavro::LogEntry& e : log.Entries())
        n += e.level == Kavro::LogLevel::Warning &&
             e.text.find("cannot be read; it is dropped") != std::string::npos;
    return n;
}

TEST(ProgressOutboxStore, StoredRecordsAreReadOldestFirstAndDamagedLinesDropped) {
    SorvaneTests::DeviceStoreFolder device;
    std::filesystem::create_directories(device.Path());
    {
        std::ofstream file(SvDeviceStore::Path());
        file << "Sound.Music=False\n"
             << "ProgSave.10=9|3|2|1|\n"
             << "ProgSave.2=|4|1|5|kim|ha=neul\n"
             << "ProgSave.3=9|x|1|1|\n"
             << "ProgSave.4=9|3|1\n";
    }
    ProgressOutbox::ResetRun();
    Kavro::LogCapture log;
    std::vector<ProgressOutbox::Entry> entries = ProgressOutbox::Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].record, (Record{"", "kim|ha=neul", 4, 1, 5}));
    EXPECT_EQ(entries[1].record, (Record{"9", "", 3, 2, 1}));
    EXPECT_EQ(Dropped(log), 2);
    EXPECT_EQ(ProgressOutbox::Entries().size(), 2u);
    EXPECT_EQ(Dropped(log), 2) << "a damaged line is dropped once";
    EXPECT_EQ(SvDeviceStore::Data().Get("Sound.Music"), "False") << "other keys stay";

    // A new record numbers after the highest, and a text the store cannot hold is not kept.
    auto key = ProgressOutbox::Keep({"9", "", 6, 6, 5});
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, "ProgSave.11");
    EXPECT_FALSE(ProgressOutbox::Keep({"9|1", "", 3, 1, 1}));
    EXPECT_FALSE(ProgressOutbox::Keep({"9", "a\nb", 3, 1, 1}));
    EXPECT_FALSE(ProgressOutbox::Keep({"", "", 3, 1, 1}));
    ProgressOutbox::ResetRun();
}

} // namespace
} // namespace NetworkManagerTests
