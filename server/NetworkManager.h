// The client of the game server: form posts to "game/login", "game/userInfo", "game/prog/save"
// and "game/over" under gameUrl, JSON replies, up to 61 attempts per request. It keeps the
// login state other classes read (isLogin, isGuestLogin), sends the play heartbeat, and stops
// play with a message when the server's daily closed period begins. One persistent instance
// runs the requests; all state is static. Passwords and uuids never reach the log. Each attempt
// reaches the server at most once and goes to gameUrl alone: a redirect is a failed attempt, and
// a reply nested deeper than 64 levels is refused unread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lobby/SingletonDonDestoryNode.h"
#include "platform/core/Task.h"
#include "platform/core/TypeRegistry.h"
#include "platform/net/HttpForm.h"

namespace Kavro {
class HttpClient;
}

class NetworkManager : public SingletonDonDestoryNode<NetworkManager> {
public:
    using LocalDateTime = std::chrono::local_seconds;
    using ReplyAction = std::function<void(const std::string&)>;
    // Called once when a request has failed its last attempt, whatever its error reply says.
    using GiveUpAction = std::function<void()>;

    // On the login screen when the login got no usable answer.
    static constexpr const char* LoginUnreachableMessage =
        "서버에 연결할 수 없어요. 잠시 뒤에 다시 해 보세요.";

    // Settings. A local build points serverUrl at the reference server on this machine; a
    // release build at the production address given when it is configured.
    static std::string serverUrl;
    static std::string gameUrl;
    static std::string testGameUrl;
    static std::string GuestLoginId;
    static std::string GuestLoginPassword;

    static std::string userNo;
    static std::string uuid;
    static constexpr int gameId = 2;
    static bool isLogin;
    static LocalDateTime shutDownStartDateTime;
    static LocalDateTime shutDownEndDateTime;
    static bool isLoginning;
    static bool isGuestLogin;
    // The id of the login that went through (empty for the guest button); the lobby shows it.
    static std::string loginId;
    // The pupil's grade once the game knows it (1-based; 0 until it is chosen in the lobby or
    // the server reports the last grade played); the lobby's badge shows it.
    static int knownGrade;
    static int grade;
    static int stageNum;
    static int level;

    // The local clock the closed-period check reads; tests replace it.
    static std::function<LocalDateTime()> Now;
    // Every attempt of a request, in the order sent (path only); for diagnostics and tests.
    static std::function<void(const std::string& path)> OnRequestSent;

    // Sets serverUrl and gameUrl together.
    static void SetServerUrl(const std::string& url);

    static void AndroidLogin(bool isGuest);
    static void Login();
    // Keeps the record on the device, then sends it with the login's uuid; a record the server
    // does not answer waits there (ProgressOutbox) and goes again, oldest first, once the server
    // answers another request of the same pupil or the pupil's next user information arrives.
    static void StageClear(int grade, int stage, int level);
    // Sends the oldest record waiting for the logged-in pupil (one at a time; each answer lets
    // the next go).
    static void SendWaitingProgress();
    static void QuitGame(bool isQuit);
    static void LogTime();
    static Kavro::Task<void> GameConnect(std::string path, std::optional<Kavro::HttpForm> data,
                                         ReplyAction action, ReplyAction errorAction);
    static void StartGameConnect(std::string path, Kavro::HttpForm data, ReplyAction action,
                                 ReplyAction errorAction, int errorCount);
    static Kavro::Task<void> GameConnect(std::string path, Kavro::HttpForm data, ReplyAction action,
                                         ReplyAction errorAction, int errorCount);
    static Kavro::Task<void> TempGameConnect(std::string path, std::optional<Kavro::HttpForm> data,
                                             ReplyAction action, ReplyAction errorAction);
    static std::string GetServerURL() { return serverUrl; }
    static std::string getUUid() { return {}; }

    // Play is closed at `now` for the period [start, end] (over midnight when start > end).
    static bool IsShutDownTime(LocalDateTime start, LocalDateTime end, LocalDateTime now);
    // Requests still under way.
    static std::size_t PendingRequests();
    // Gives requests under way up to `timeout` to finish (used when the application quits).
    static bool WaitForIdle(std::chrono::milliseconds timeout);
    // Back to the start of a run: statics reset, settings kept (tests).
    static void ResetState();

    static void Reflect(Kavro::TypeBuilder<NetworkManager>& type);

protected:
    void OnUpdate() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;
};
