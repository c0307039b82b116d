// Helpers for the game server client's tests: an in-process server with canned replies that
// records what it was sent, the reference server run as a child process, and a fixture with a
// headless engine, the shared message box and the login screen.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "data/SvNetDataCenter.h"
#include "lobby/LogInPanel.h"
#include "lobby/PopupManager.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/net/HttpForm.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "server/NetworkManager.h"
#include "tests/support/DeviceStoreFolder.h"
#include "tests/support/ServeProcess.h"

namespace NetworkManagerTests {

using Fields = std::vector<std::pair<std::string, std::string>>;

inline NetworkManager::LocalDateTime At(int y, unsigned m, unsigned d, int h, int mi) {
    using namespace std::chrono;
    return local_days{year{y} / month{m} / day{d}} + hours{h} + minutes{mi};
}

// Answers every POST under /api/ with the reply set for its path (a code-1 reply by default)
// and records each request. `Hold` keeps replies back until `Release`.
// Starts the client operation `op` ("AndroidLogin" as the guest, "Login", "QuitGame" or
// "StageClear" with the given stage) as the game's buttons do.
inline void StartOperation(const std::string& op, int grade = 1, int stage = 1, int level = 1) {
    if (op == "AndroidLogin") NetworkManager::AndroidLogin(true);
    if (op == "Login") NetworkManager::Login();
    if (op == "QuitGame") NetworkManager::QuitGame(false);
    if (op == "StageClear") {
        // The result popup comes only after the user information: a stage record is sent for a
        // login the server knows.
        const bool loggedIn = std::exchange(NetworkManager::isLogin, true);
        NetworkManager::StageClear(grade, stage, level);
        NetworkManager::isLogin = loggedIn;
    }
}

class CannedServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string location; // sent as the Location header when not empty
    };
    struct Request {
        std::string path;
        std::string body;
        Fields fields;
    };

    CannedServer() {
        server_.Post(R"(/api/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            Reply reply{200, R"({"code": 1, "data": {}})", {}};
            {
                std::unique_lock lock(mutex_);
                std::string path = req.matches[1];
                requests_.push_back({path, req.body, Kavro::HttpForm::Parse(req.body).Fields()});
                if (auto it = replies_.find(path); it != replies_.end()) reply = it->second;
                _changed.notify_all();
                _changed.wait(lock, [&] { return !holding_; });
            }
            res.status = reply.status;
            if (!reply.location.empty()) res.set_header("Location", reply.location);
            res.set_content(reply.body, "application/json");
        });
        // Headers and body go out as separate writes; without this each reply waits on a delayed ACK.
        server_.set_tcp_nodelay(true);
        port_ = server_.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CannedServer() {
        Release();
        server_.stop();
        _thread.join();
    }
    CannedServer(const CannedServer&) = delete;
    CannedServer& operator=(const CannedServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void Answer(const std::string& path, int status, std::string body, std::string location = {}) {
        std::lock_guard lock(mutex_);
        replies_[path] = {status, std::move(body), std::move(location)};
    }
    void Hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        _changed.notify_all();
    }

    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int Count(const std::string& path) const {
        std::lock_guard lock(mutex_);
        int count = 0;
        for (const Request& r : requests_)
            count += r.path == path;
        return count;
    }
    // Blocks until `count` requests of `path` have arrived (or 10 s pass, for a failing test).
    bool WaitFor(const std::string& path, int count) {
        std::unique_lock lock(mutex_);
        return _changed.wait_for(lock, std::chrono::seconds(10), [&] {
            int seen = 0;
            for (const Request& r : requests_)
                seen += r.path == path;
            return seen >= count;
        });
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread _thread;
    mutable std::mutex mutex_;
    std::condition_variable _changed;
    std::map<std::string, Reply> replies_;
    std::vector<Request> requests_;
    bool holding_ = false;
};

using SorvaneTests::TempFolder;

// The reference server program ("serve --port 0" with `options`), stopped with SIGTERM at the
// end. Its request log goes to `logFile`.
class ReferenceServer : public SorvaneTests::ServeProcess {
public:
    ReferenceServer(const std::vector<std::string>& options, const std::string& logFile)
        : SorvaneTests::ServeProcess(SORVANE_GAME_SERVER_EXE, WithFreePort(options), logFile) {}

private:
    static std::vector<std::string> WithFreePort(std::vector<std::string> options) {
        options.insert(options.begin(), {"--port", "0"});
        return options;
    }
};

using SorvaneTests::ReadFile;

// A headless engine with the shared message box and the login screen in its scene. The client's
// statics start clean, every attempt it sends is recorded, and its clock reads `now`.
class ClientTest : public testing::Test {
protected:
    void SetUp() override {
        NetworkManager::ResetState();
        savedServerUrl_ = NetworkManager::serverUrl;
        savedGameUrl_ = NetworkManager::gameUrl;
        savedTestGameUrl_ = NetworkManager::testGameUrl;
        savedGrade_ = Kavro::Sorvane::SvNetDataCenter::Grade;
        savedMainStage_ = Kavro::Sorvane::SvNetDataCenter::MainStage;
        NetworkManager::SetServerUrl(canned.Url());
        NetworkManager::OnRequestSent = [this](const std::string& path) { sent.push_back(path); };
        NetworkManager::Now = [this] { return now; };

        Kavro::HeadlessBackend::InstallSystems(engine);
        Kavro::Node* popupNode = engine.CreateNode("PopupManager");
        popup = popupNode->AddComponent<PopupManager>();
        popupBox = engine.CreateNode("Box", popupNode);
        popupCancel = engine.CreateNode("Cancel", popupBox);
        popupText = engine.CreateNode("Message", popupBox)->AddComponent<Kavro::Text>();
        popupBox->SetActive(false);
        popup->popupBox = Kavro::Handle<Kavro::Node>(popupBox);
        popup->cancelButton = Kavro::Handle<Kavro::Node>(popupCancel);
        popup->message = Kavro::Handle<Kavro::Text>(popupText);

        loginNode = engine.CreateNode("LogInPanel");
        idInput = engine.CreateNode("Id", loginNode)->AddComponent<Kavro::InputField>();
        passwordInput = engine.CreateNode("Password", loginNode)->AddComponent<Kavro::InputField>();
        errorObject = engine.CreateNode("Error", loginNode);
        errorText = engine.CreateNode("ErrorText", errorObject)->AddComponent<Kavro::Text>();
        errorObject->SetActive(false);
        // Fields first, then the panel, as a scene would build it.
        loginNode->SetActive(false);
        loginPanel = loginNode->AddComponent<LogInPanel>();
        loginPanel->idInput = Kavro::Handle<Kavro::InputField>(idInput);
        loginPanel->passwordInput = Kavro::Handle<Kavro::InputField>(passwordInput);
        loginPanel->errorText = Kavro::Handle<Kavro::Text>(errorText);
        loginPanel->errorObject = Kavro::Handle<Kavro::Node>(errorObject);
        loginNode->SetActive(true);
    }

    void TearDown() override {
        NetworkManager::ResetState();
        NetworkManager::serverUrl = savedServerUrl_;
        NetworkManager::gameUrl = savedGameUrl_;
        NetworkManager::testGameUrl = savedTestGameUrl_;
        Kavro::Sorvane::SvNetDataCenter::Grade = savedGrade_;
        Kavro::Sorvane::SvNetDataCenter::MainStage = savedMainStage_;
    }

    // Steps frames until `done` holds, at most `maxFrames`; while a request is out it waits for
    // the reply instead of spinning frames.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 20000) {
        for (int frame = 0; frame < maxFrames; ++frame) {
            backend.Step();
            if (done()) return true;
            NetworkManager::WaitForIdle(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Steps until nothing has been under way for a few frames in a row (retries included).
    bool Settle(int maxFrames = 20000) {
        int idleFrames = 0;
        return RunUntil(
            [&] {
                idleFrames = NetworkManager::PendingRequests() == 0 ? idleFrames + 1 : 0;
                return idleFrames >= 3;
            },
            maxFrames);
    }
    // Destroys the client's instance, and with it the client and its open connections: a
    // server stopped while the client keeps a connection alive waits for it to time out.
    void DropClient() {
        if (NetworkManager::HasInstance()) engine.DestroyImmediate(&NetworkManager::Instance()->GetNode());
    }
    int Sent(const std::string& path) const {
        int count = 0;
        for (const std::string& p : sent)
            count += p == path;
        return count;
    }
    void Type(const std::string& id, const std::string& password) {
        idInput->SetText(id);
        passwordInput->SetText(password);
    }

    SorvaneTests::DeviceStoreFolder device;
    CannedServer canned;
    Kavro::Engine engine;
    Kavro::HeadlessBackend backend{engine};
    NetworkManager::LocalDateTime now = At(2025, 3, 2, 10, 0);
    std::vector<std::string> sent;

    PopupManager* popup = nullptr;
    Kavro::Node* popupBox = nullptr;
    Kavro::Node* popupCancel = nullptr;
    Kavro::Text* popupText = nullptr;
    Kavro::Node* loginNode = nullptr;
    LogInPanel* loginPanel = nullptr;
    Kavro::InputField* idInput = nullptr;
    Kavro::InputField* passwordInput = nullptr;
    Kavro::Node* errorObject = nullptr;
    Kavro::Text* errorText = nullptr;

private:
    std::string savedServerUrl_;
    std::string savedGameUrl_;
    std::string savedTestGameUrl_;
    Kavro::Sorvane::eGrade savedGrade_{};
    Kavro::Sorvane::eMainStage savedMainStage_{};
};

} // namespace NetworkManagerTests
