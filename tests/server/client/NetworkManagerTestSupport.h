// Helpers for the game server client's tests: an in-process server with canned replies that
// records what it was sent, the reference server run as a child process, and a fixture with a
// headless engine, the shared message box and the login screen.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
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

extern char** environ;

namespace NetworkManagerTests {

using Fields = std::vector<std::pair<std::string, std::string>>;

inline NetworkManager::LocalDateTime At(int y, unsigned m, unsigned d, int h, int mi) {
    using namespace std::chrono;
    return local_days{year{y} / month{m} / day{d}} + hours{h} + minutes{mi};
}

// Answers every POST under /api/ with the reply set for its path (a code-1 reply by default)
// and records each request. `Hold` keeps replies back until `Release`.
class CannedServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
    };
    struct Request {
        std::string path;
        std::string body;
        Fields fields;
    };

    CannedServer() {
        _server.Post(R"(/api/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            Reply reply{200, R"({"code": 1, "data": {}})"};
            {
                std::unique_lock lock(_mutex);
                std::string path = req.matches[1];
                _requests.push_back({path, req.body, Kavro::HttpForm::Parse(req.body).Fields()});
                if (auto it = _replies.find(path); it != _replies.end()) reply = it->second;
                _changed.notify_all();
                _changed.wait(lock, [&] { return !_holding; });
            }
            res.status = reply.status;
            res.set_content(reply.body, "application/json");
        });
        // Headers and body go out as separate writes; without this each reply waits on a delayed ACK.
        _server.set_tcp_nodelay(true);
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CannedServer() {
        Release();
        _server.stop();
        _thread.join();
    }
    CannedServer(const CannedServer&) = delete;
    CannedServer& operator=(const CannedServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }

    void Answer(const std::string& path, int status, std::string body) {
        std::lock_guard lock(_mutex);
        _replies[path] = {status, std::move(body)};
    }
    void Hold() {
        std::lock_guard lock(_mutex);
        _holding = true;
    }
    void Release() {
        {
            std::lock_guard lock(_mutex);
            _holding = false;
        }
        _changed.notify_all();
    }

    std::vector<Request> Requests() const {
        std::lock_guard lock(_mutex);
        return _requests;
    }
    int Count(const std::string& path) const {
        std::lock_guard lock(_mutex);
        int count = 0;
        for (const Request& r : _requests)
            count += r.path == path;
        return count;
    }
    // Blocks until `count` requests of `path` have arrived (or 10 s pass, for a failing test).
    bool WaitFor(const std::string& path, int count) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, std::chrono::seconds(10), [&] {
            int seen = 0;
            for (const Request& r : _requests)
                seen += r.path == path;
            return seen >= count;
        });
    }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::map<std::string, Reply> _replies;
    std::vector<Request> _requests;
    bool _holding = false;
};

// A folder of its own for one test, removed at the end.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> s_counter{0};
        _path = std::filesystem::temp_directory_path() /
                ("sorvane-client-test-" + std::to_string(getpid()) + "-" + std::to_string(++s_counter));
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return (_path / name).string(); }

private:
    std::filesystem::path _path;
};

// The reference server program ("serve" with `options`), stopped with SIGTERM at the end. Its
// request log goes to `logFile`.
class ReferenceServer {
public:
    ReferenceServer(const std::vector<std::string>& options, const std::string& logFile) {
        std::vector<std::string> words = {SORVANE_GAME_SERVER_EXE, "serve", "--port", "0"};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string firstLine;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            firstLine += c;
        close(out[0]);
        std::smatch match;
        if (std::regex_match(firstLine, match, std::regex(R"(listening on (http://127\.0\.0\.1:(\d+)))"))) {
            _url = match[1];
            _port = std::stoi(match[2]);
        }
    }
    ~ReferenceServer() { Stop(); }
    ReferenceServer(const ReferenceServer&) = delete;
    ReferenceServer& operator=(const ReferenceServer&) = delete;

    bool Running() const { return _port > 0; }
    const std::string& Url() const { return _url; }
    int Port() const { return _port; }

    // Sends SIGTERM and waits for the program; its exit status, -1 when it did not exit normally.
    int Stop() {
        if (_pid <= 0) return _status;
        kill(_pid, SIGTERM);
        int raw = 0;
        waitpid(_pid, &raw, 0);
        _pid = -1;
        _status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return _status;
    }

private:
    pid_t _pid = -1;
    int _status = -1;
    int _port = 0;
    std::string _url;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A headless engine with the shared message box and the login screen in its scene. The client's
// statics start clean, every attempt it sends is recorded, and its clock reads `now`.
class ClientTest : public testing::Test {
protected:
    void SetUp() override {
        NetworkManager::ResetState();
        _savedServerUrl = NetworkManager::serverUrl;
        _savedGameUrl = NetworkManager::gameUrl;
        _savedTestGameUrl = NetworkManager::testGameUrl;
        _savedGrade = Kavro::Sorvane::SvNetDataCenter::Grade;
        _savedMainStage = Kavro::Sorvane::SvNetDataCenter::MainStage;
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
        NetworkManager::serverUrl = _savedServerUrl;
        NetworkManager::gameUrl = _savedGameUrl;
        NetworkManager::testGameUrl = _savedTestGameUrl;
        Kavro::Sorvane::SvNetDataCenter::Grade = _savedGrade;
        Kavro::Sorvane::SvNetDataCenter::MainStage = _savedMainStage;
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
    std::string _savedServerUrl;
    std::string _savedGameUrl;
    std::string _savedTestGameUrl;
    Kavro::Sorvane::eGrade _savedGrade{};
    Kavro::Sorvane::eMainStage _savedMainStage{};
};

} // namespace NetworkManagerTests
