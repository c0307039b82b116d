// The result popup: what it shows over the blurred match, the stage reported as cleared for a
// logged-in player (and nothing sent for a guest), and the exit back to the lobby with the sub
// stage buttons refreshed. The game server is a small loopback listener that keeps the forms.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/SvBase.h"
#include "framework/core/KEventHandler.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Sprite.h"
#include "server/ProgressOutbox.h"
#include "tests/match/MatchTestShell.h"
#include "tests/support/DeviceStoreFolder.h"

namespace Kavro::Sorvane::Tests {
namespace {

// Answers every POST on 127.0.0.1 with {"code": 1} and keeps its path and form fields.
class FormCatcher {
public:
    // The path is taken as it stands in the request line, and the fields are not percent-decoded,
    // so an expected value with special characters would have to be written in its encoded form.
    struct Request {
        std::string path;
        std::map<std::string, std::string> fields;
    };

    // Port 0 lets the system pick a free port, which getsockname then reads back. The socket is
    // already listening when the thread starts, so Url() can be used as soon as the constructor
    // returns, and `_port` needs no lock because it does not change afterwards.
    FormCatcher() {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        ::listen(_listener, 8);
        _thread = std::thread([this] { Serve(); });
    }
    // Shutting the listener down makes the accept that Serve is blocked in fail, which ends its
    // loop. The join comes last: done earlier, it would wait for a thread that has no reason to
    // stop.
    ~FormCatcher() {
        ::shutdown(_listener, SHUT_RDWR);
        ::close(_listener);
        _thread.join();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }
    // Hands out a copy made under the lock, so a test can go through it while the server thread
    // adds more.
    std::vector<Request> Requests() const {
        std::lock_guard lock(_mutex);
        return _requests;
    }

private:
    // Handles one connection at a time and one request per connection, which the reply announces
    // with "Connection: close". Runs on the server thread until accept fails.
    void Serve() {
        for (;;) {
            int client = ::accept(_listener, nullptr, nullptr);
            if (client < 0) return;
            std::string data;
            char buffer[4096];
            std::size_t bodyStart = std::string::npos, bodyLength = 0;
            // A request may arrive in several pieces, so data is gathered until the headers and
            // the announced body are complete. While `bodyStart` is npos, the blank line that ends
            // the headers has not been seen.
            while (true) {
                ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                data.append(buffer, static_cast<std::size_t>(n));
                if (bodyStart == std::string::npos) {
                    std::size_t end = data.find("\r\n\r\n");
                    if (end == std::string::npos) continue;
                    // Skips the four characters of the blank line. If it is found at 120, the body
                    // starts at 124, and with a content length of 30 the loop stops once 154 bytes
                    // are there.
                    bodyStart = end + 4;
                    std::size_t at = data.find("Content-Length:");
                    if (at == std::string::npos) at = data.find("content-length:");
                    // Both spellings of the header are 15 characters long, colon included. stoul
                    // skips the space that follows and stops at the line end. Without the header
                    // the length stays 0 and reading ends with the headers.
                    if (at != std::string::npos) bodyLength = std::stoul(data.substr(at + 15));
                }
                if (data.size() >= bodyStart + bodyLength) break;
            }
            // Recorded before the reply goes out, so a client that has its answer can count on the
            // request being in Requests(). If the headers never ended, the body start is set to
            // the end of the data and no fields are read.
            Record(data, bodyStart == std::string::npos ? data.size() : bodyStart);
            const std::string body = R"({"code": 1, "data": {}})";
            const std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }
    void Record(const std::string& data, std::size_t bodyStart) {
        Request request;
        std::size_t space = data.find(' ');
        // The path lies between the first two spaces. In "POST /api/game/prog/save HTTP/1.1" they
        // are at 4 and 24, which gives 24 - 4 - 1 = 19 characters from position 5.
        request.path = data.substr(space + 1, data.find(' ', space + 1) - space - 1);
        std::string body = data.substr(std::min(bodyStart, data.size()));
        std::size_t from = 0;
        while (from < body.size()) {
            std::size_t amp = body.find('&', from);
            std::string pair = body.substr(from, amp == std::string::npos ? std::string::npos : amp - from);
            std::size_t eq = pair.find('=');
            // A pair without "=" becomes a key with an empty value, and a repeated key keeps its
            // last value.
            request.fields[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
            // The last pair has no "&" after it. Without this break, npos + 1 would wrap to 0 and
            // the body would be parsed from the start again, without end.
            if (amp == std::string::npos) break;
            from = amp + 1;
        }
        std::lock_guard lock(_mutex);
        _requests.push_back(std::move(request));
    }

    int _listener = -1;
    int _port = 0;
    std::thread _thread;
    // Guards `_requests`, which the server thread fills and the test thread reads. It is mutable
    // because Requests() is const.
    mutable std::mutex _mutex;
    std::vector<Request> _requests;
};

// Adds two records to the shell: `sent` takes the path of each request NetworkManager reports,
// `clicks` the label of each button click. A test plays a match to its end, then checks the popup,
// these two lists and, where a server is involved, what arrived there.
class SvPopup_ResultTest : public MatchTestShell {
protected:
    // The shell's SetUp resets NetworkManager, so the hook is installed after it.
    void SetUp() override {
        MatchTestShell::SetUp();
        savedServerUrl = NetworkManager::serverUrl;
        NetworkManager::OnRequestSent = [this](const std::string& path) { sent.push_back(path); };
        KEventHandler::RegisterEvent(SvBase::OnClickButton, KAnyHandler(this, &SvPopup_ResultTest::OnClick));
    }
    void TearDown() override {
        // The handler holds a pointer to this fixture, so it is removed before the fixture goes
        // away. Requests still under way get up to five seconds to finish before the shell resets
        // the network state, and the saved URL is put back last so that no later test inherits
        // this one's address.
        KEventHandler::UnregisterEvent(SvBase::OnClickButton);
        NetworkManager::WaitForIdle(std::chrono::seconds(5));
        MatchTestShell::TearDown();
        NetworkManager::SetServerUrl(savedServerUrl);
    }
    void OnClick(std::string label) { clicks.push_back(std::move(label)); }

    // Plays a match to its end with these counts.
    void PlayToTheEnd(int score, int correct, int wrong) {
        StartAndConfirm();
        backend.Step();
        // The counts are written straight into the running match, just before its last frame,
        // instead of being earned by play. The remaining time of 0.05 is less than the 0.1 of one
        // frame, so the next step uses it up and the match ends.
        match->StageInfo.Score = score;
        match->StageInfo.CorrectAnswer = correct;
        match->StageInfo.Wrong = wrong;
        match->StageInfo.Time = 0.05f;
        backend.Step();
        ASSERT_TRUE(result->GetNode().ActiveSelf());
    }
    // Steps frames in real time until `done` or five seconds have passed.
    bool WaitFor(const std::function<bool()>& done) {
        // Requests take real time, so a fixed number of frames would not do. With a pause of 5 ms
        // a frame, at most about 1000 frames fit into the limit, or 100 seconds of game time, so
        // delays counted in frames pass much faster than the clock.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            backend.Step();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // As a member it exists before SetUp runs and lasts until after TearDown.
    SorvaneTests::DeviceStoreFolder device;
    std::string savedServerUrl;
    // Repeated attempts are listed one by one, and the paths lack the "/api/" that the server sees
    // in front.
    std::vector<std::string> sent;
    std::vector<std::string> clicks;
};

TEST_F(SvPopup_ResultTest, TheResultShowsTheMatchsCountsInTheFirstLayoutOverTheBlur) {
    result->GetNode().Child(1)->SetActive(true); // the second layout, left on
    PlayToTheEnd(1234, 7, 3);

    Node& node = result->GetNode();
    EXPECT_TRUE(blur->GetNode().ActiveSelf());
    // Build made the blur a top-level node, so this parent shows that the popup took it over.
    EXPECT_EQ(blur->GetNode().Parent(), &node);
    EXPECT_EQ(blur->GetNode().SiblingIndex(), 0) << "behind everything of the popup";
    EXPECT_FLOAT_EQ(blur->GetFloat("_Radius"), 5.0f);

    EXPECT_EQ(result->ResultIdx(), 0);
    EXPECT_TRUE(result->ResultRoot[0]->ActiveSelf());
    EXPECT_FALSE(result->ResultRoot[1]->ActiveSelf());
    EXPECT_EQ(result->OutGlowImage->sprite, result->Sprites[0]);
    EXPECT_EQ(result->ScoreTexts[0]->GetText(), "1234");
    EXPECT_EQ(result->CorrectAnswerTexts[0]->GetText(), "7");
    EXPECT_EQ(result->WrongTexts[0]->GetText(), "3");
    EXPECT_EQ(result->ScoreTexts[1]->GetText(), "") << "the second layout is never filled";
}

TEST_F(SvPopup_ResultTest, AGuestsMatchShowsTheResultAndSendsNothing) {
    NetworkManager::isGuestLogin = true;
    PlayToTheEnd(500, 1, 1);
    // Twenty frames are two seconds of game time, enough for a request that starts a little late
    // to show up.
    backend.StepFrames(20);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(NetworkManager::PendingRequests(), 0u);
}

TEST_F(SvPopup_ResultTest, ALoggedInPlayersMatchReportsTheStageAsClearedWithOneBasedNumbers) {
    FormCatcher server;
    NetworkManager::SetServerUrl(server.Url());
    NetworkManager::isGuestLogin = false;
    NetworkManager::isLogin = true;
    NetworkManager::userNo = "77";
    NetworkManager::uuid = "u-77";
    Node* note = engine.CreateNode("PendingSave", &result->GetNode());
    // Attached before the match is played, because the popup opens and reports the stage during
    // PlayToTheEnd.
    result->PendingSaveNote = Handle<Node>(note);

    PlayToTheEnd(0, 0, 5); // whatever the score
    // Both conditions are needed: the server records a request before it answers, so at that
    // moment the client may still be waiting. The server is also local to this test and goes away
    // before TearDown, so nothing should be pending when the test ends.
    ASSERT_TRUE(
        WaitFor([&] { return !server.Requests().empty() && NetworkManager::PendingRequests() == 0; }));
    EXPECT_EQ(sent, std::vector<std::string>{"game/prog/save"});
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/game/prog/save");
    const std::map<std::string, std::string> expected = {
        {"userNo", "77"},  {"gameNo", "2"}, {"grade", "4"},
        {"stageNum", "2"}, {"level", "3"},  {"uuid", "u-77"},
    };
    // Comparing the whole map also fails on an extra field, such as a score.
    EXPECT_EQ(requests[0].fields, expected) << "no score and no answer counts";
    backend.Step();
    EXPECT_FALSE(note->ActiveSelf()) << "the record went: nothing to say";
}

TEST_F(SvPopup_ResultTest, ARecordTheServerDoesNotTakeIsSaidToBeSentLater) {
    // Nothing listens on port 1: every attempt is refused at once.
    NetworkManager::SetServerUrl("http://127.0.0.1:1");
    NetworkManager::isGuestLogin = false;
    NetworkManager::isLogin = true;
    NetworkManager::userNo = "77";
    Node* note = engine.CreateNode("PendingSave", &result->GetNode());
    result->PendingSaveNote = Handle<Node>(note);

    PlayToTheEnd(0, 0, 0);
    EXPECT_FALSE(note->ActiveSelf()) << "not while it is still being tried";
    ASSERT_TRUE(WaitFor([&] { return note->ActiveSelf(); })) << "after the last attempt";
    // The first attempt and 60 repeats, counted by path so that other requests would not disturb
    // the number.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "game/prog/save"), 61);
    ASSERT_EQ(ProgressOutbox::Entries().size(), 1u);
    // The record kept for later carries the same one-based numbers as a sent one: grade 4, stage
    // 2, level 3.
    EXPECT_EQ(ProgressOutbox::Entries()[0].record, (ProgressOutbox::Record{"77", "", 4, 2, 3}));
}

TEST_F(SvPopup_ResultTest, ExitRefreshesTheLobbysSubStageButtonsAndGoesBackToTheLobby) {
    root->ResourceSetting.StarOnSprite = std::make_shared<Sprite>();
    root->ResourceSetting.StarOffSprite = std::make_shared<Sprite>();
    auto& stages =
        SvNetDataCenter::StageInfos[static_cast<std::size_t>(kGrade)][static_cast<std::size_t>(kMainStage)];
    for (int i = 0; i < SvNetDataCenter::SubStageCount; ++i) {
        // Runs through 0 to 3 stars, so the buttons differ from their neighbours: index 5 gets 1
        // star, index 7 gets 3.
        stages[static_cast<std::size_t>(i)]->StarCount = i % 4;
        SvSubStageInfo* button = lobby->SubStage.StageInfos[static_cast<std::size_t>(i)].Get();
        for (int s = 0; s < 3; ++s)
            button->StarImages[static_cast<std::size_t>(s)] =
                Handle<Image>(ImageNode("Star", &button->GetNode()));
    }
    PlayToTheEnd(10, 0, 0);

    // Drops the clicks made on the way here, such as confirming the start popup, so that the
    // exit's own click stands alone.
    clicks.clear();
    result->OnClick_Exit();
    EXPECT_EQ(clicks, std::vector<std::string>{"Exit"});
    for (int i = 0; i < SvNetDataCenter::SubStageCount; ++i) {
        SCOPED_TRACE(i);
        const SvSubStageInfo* button = lobby->SubStage.StageInfos[static_cast<std::size_t>(i)].Get();
        int lit = 0;
        for (const Handle<Image>& star : button->StarImages)
            if (star->sprite == root->ResourceSetting.StarOnSprite) ++lit;
        EXPECT_EQ(lit, i % 4);
    }

    // Fade out, then the lobby by name; the screen is clear again afterwards.
    backend.RunSeconds(0.9f);
    // Still the match after 0.9 seconds and the lobby after 1.1, so the change of scene is pinned
    // to the time between them. A different fade length means adjusting these numbers.
    EXPECT_EQ(KScene::Current(), match);
    backend.RunSeconds(0.2f);
    EXPECT_EQ(KScene::Current(), lobby);
    EXPECT_FALSE(match->GetNode().ActiveSelf());
    backend.RunSeconds(2.1f);
    EXPECT_FALSE(fade->GetNode().ActiveSelf());
}

TEST_F(SvPopup_ResultTest, ExitWithoutAChosenStageLeavesTheButtonsAndStillLeaves) {
    PlayToTheEnd(10, 0, 0);
    // Cleared after the match has ended, since starting and finishing it needs a chosen stage.
    SvNetDataCenter::MainStage = eMainStage::None;
    LogCapture log;
    result->OnClick_Exit();
    EXPECT_TRUE(log.Contains("SvPopup_Result::OnClick_Exit - no stage is chosen"));
    backend.RunSeconds(1.1f);
    EXPECT_EQ(KScene::Current(), lobby);
}

TEST_F(SvPopup_ResultTest, RankInfoAndSubStageOnlyPlayTheClick) {
    PlayToTheEnd(10, 0, 0);
    clicks.clear();
    result->OnClick_RankInfo();
    result->OnClick_SubStage();
    // Fifteen frames are 1.5 seconds, longer than the 1.1 within which an exit reaches the lobby,
    // so a change of scene started by mistake would be seen.
    backend.StepFrames(15);
    EXPECT_EQ(clicks, (std::vector<std::string>{"RankInfo", "SubStage"}));
    EXPECT_EQ(KScene::Current(), match);
    EXPECT_TRUE(result->GetNode().ActiveSelf());

    const TypeInfo* type = TypeRegistry::Find<SvPopup_Result>();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->FullName(), "Kavro.Sorvane.SvPopup_Result");
    std::vector<std::string> names;
    for (const FieldInfo& f : type->OwnFields())
        names.push_back(f.name);
    // Compares names and order exactly, so a registered field that is added, renamed or moved in
    // the popup has to be changed here too. The methods below are merely looked up by name.
    EXPECT_EQ(names, (std::vector<std::string>{"ResultRoot", "OutGlowImage", "Sprites", "ScoreTexts",
                                               "CorrectAnswerTexts", "WrongTexts", "PendingSaveNote",
                                               "_resultIdx"}));
    for (const char* method : {"OnClick_Exit", "OnClick_RankInfo", "OnClick_SubStage"})
        EXPECT_FALSE(type->FindMethods(method).empty()) << method;
}

} // namespace
} // namespace Kavro::Sorvane::Tests
