#include "server/NetworkManager.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "data/SvNetDataCenter.h"
#include "lobby/LogInPanel.h"
#include "lobby/PopupManager.h"
#include "lobby/SvScene_Lobby.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Routine.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/InputField.h"
#include "server/JsonNesting.h"
#include "server/ProgressOutbox.h"

#ifndef SORVANE_SERVER_URL
// Used when the build defines no address. A value given here must not end in a slash, because
// "/api/" is appended to it below.
#define SORVANE_SERVER_URL "http://127.0.0.1:18642"
#endif

KAVRO_REGISTER_TYPE(NetworkManager, "NetworkManager").Base<Kavro::Component>();

using Kavro::HttpForm;
using Kavro::Log::Error;
using Kavro::Log::Info;
using Json = nlohmann::json;

namespace {

constexpr int LastCountedAttempt = 61;
constexpr const char* ShutDownMessage = "종료시간이 되어 게임이 종료됩니다.";
constexpr const char* ProgressPath = "game/prog/save";
// One stage record is sent from the store at a time, so they reach the server in order.
bool s_sendingWaiting = false;
// The id of the login under way; it becomes loginId when the server accepts it.
std::string s_pendingLoginId;

// Rebuilds the local wall-clock time as a time point without a zone, the same kind
// ParseExactDateTime returns, so the two can be compared directly.
NetworkManager::LocalDateTime LocalNow() {
    using namespace std::chrono;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year counts from 1900 and tm_mon from 0, so tm_year 125 with tm_mon 2 is March 2025.
    local_days date{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                    day{static_cast<unsigned>(tm.tm_mday)}};
    return date + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

// The client lives as long as the instance that made it; requests hold it weakly, so a reply that
// arrives after the instance is gone is dropped rather than retried or acted on.
std::shared_ptr<Kavro::HttpClient> s_client;
// Compared by address to tell whether s_client still belongs to the current instance; OnDestroy
// clears it together with the client.
const NetworkManager* s_clientOwner = nullptr;

// Returns the client of the current instance, making one on first use or when the instance has
// changed. Null means the reason is already logged and the caller must not send; `caller` serves
// the log text alone.
std::shared_ptr<Kavro::HttpClient> AcquireClient(const char* caller) {
    NetworkManager* owner = NetworkManager::Instance();
    if (!owner) {
        Error(std::string("NetworkManager.") + caller + ": no engine is running; nothing was sent.");
        return nullptr;
    }
    if (!s_client || s_clientOwner != owner) {
        try {
            s_client = std::make_shared<Kavro::HttpClient>();
            s_clientOwner = owner;
        } catch (const std::exception& e) {
            Error(std::string("NetworkManager.") + caller + ": the HTTP client could not start: " + e.what());
            return nullptr;
        }
    }
    return s_client;
}

// ---- reading replies ----------------------------------------------------------------------
// Failures carry texts of our own: a parser's message may quote the reply, which can hold a uuid.

class ReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replies of the protocol nest two levels deep; anything far deeper is hostile or broken, and is
// refused before it is parsed (the log copy of a reply is made and written recursively).
constexpr std::size_t MaxReplyNesting = 64;

std::string TooDeepMessage(const std::string& body) {
    return "the reply nests deeper than " + std::to_string(MaxReplyNesting) + " levels (" +
           std::to_string(body.size()) + " bytes); it is not read";
}

// Checks run from cheap to costly: nesting first, then syntax, then shape. An empty body fails as
// "not JSON (0 bytes)", while [1] parses but is refused because the handlers look members up by
// name.
Json ParseReply(const std::string& body) {
    if (JsonNestsDeeperThan(body, MaxReplyNesting)) throw ReplyError(TooDeepMessage(body));
    // With exceptions turned off the parser hands back a discarded value, so the error text can be
    // written here without a piece of the reply in it.
    Json reply = Json::parse(body, nullptr, false);
    if (reply.is_discarded())
        throw ReplyError("the reply is not JSON (" + std::to_string(body.size()) + " bytes)");
    if (!reply.is_object()) throw ReplyError("the reply is not a JSON object");
    return reply;
}

// Treats an absent member and an explicit null alike, which gives the readers below one "no value"
// case. The pointer leads into `object` and holds no longer than that object stays alive and
// unchanged.
const Json* Member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// Tells a missing member from one that holds 0 or an empty text, which ReadInt and ReadText cannot
// do.
bool Has(const Json& object, const char* name) {
    return Member(object, name) != nullptr;
}

// Texts; a whole number is read as its decimal text.
std::string ReadText(const Json& object, const char* name) {
    const Json* value = Member(object, name);
    if (!value) return {};
    if (value->is_string()) return value->get<std::string>();
    // 17 becomes "17", so an id may arrive as a number or as a text. 17.0 counts as a
    // floating-point number and falls through to the throw.
    if (value->is_number_integer()) return value->dump();
    throw ReplyError(std::string("member \"") + name + "\" is not a text");
}

// A missing member reads as 0, so callers can't tell it from a real 0; the lastGrade check relies
// on that. Values outside the int range and fractions throw instead of being cut short.
int ReadInt(const Json& object, const char* name) {
    const Json* value = Member(object, name);
    if (!value) return 0;
    if (value->is_number_integer()) {
        long long number = value->get<long long>();
        if (number >= INT32_MIN && number <= INT32_MAX) return static_cast<int>(number);
    } else if (value->is_number_float()) {
        double number = value->get<double>();
        // Accepts a float that has no fraction: 3.0 gives 3, while 2.5 becomes 2 in the cast,
        // differs from the original and throws.
        if (number == static_cast<double>(static_cast<long long>(number)) && number >= INT32_MIN &&
            number <= INT32_MAX)
            return static_cast<int>(number);
    }
    throw ReplyError(std::string("member \"") + name + "\" is not a whole number");
}

// Missing reads as false, but nothing is converted: 1 or "true" in place of a boolean throws.
bool ReadBool(const Json& object, const char* name) {
    const Json* value = Member(object, name);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    throw ReplyError(std::string("member \"") + name + "\" is not a boolean");
}

// The result refers into `reply`, or to a static empty object when there is no data, so the reply
// must outlive it. With the empty object the later reads give empty texts, 0 and false.
const Json& ReadData(const Json& reply) {
    static const Json empty = Json::object();
    const Json* data = Member(reply, "data");
    if (!data) return empty;
    if (!data->is_object()) throw ReplyError("member \"data\" is not an object");
    return *data;
}

// A copy fit for the log: every "uuid" member masked, wherever it stands.
Json MaskSecrets(Json value) {
    // Walks the tree by recursion, which is why a reply must have passed the nesting limit first.
    // {"data":{"uuid":"ab"}} becomes {"data":{"uuid":"***"}}; a masked member is replaced whole,
    // whatever its type.
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            if (key == "uuid")
                member = "***";
            else
                member = MaskSecrets(std::move(member));
        }
    } else if (value.is_array()) {
        for (auto& element : value)
            element = MaskSecrets(std::move(element));
    }
    return value;
}

// ---- dates --------------------------------------------------------------------------------

std::string FormatDate(NetworkManager::LocalDateTime when) {
    using namespace std::chrono;
    // Rounds down to the start of the day and splits it into fields. The zero padding below
    // matters, since ParseExactDateTime wants two digits for month and day: 7 March 2025 gives
    // "2025-03-07".
    year_month_day date{floor<days>(when)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// Reads "yyyy-MM-dd HH:mm" exactly: every field its full count of digits, nothing around it.
NetworkManager::LocalDateTime ParseExactDateTime(const std::string& text) {
    using namespace std::chrono;
    auto fail = [&]() -> ReplyError {
        return ReplyError("\"" + text + "\" is not a time of the form yyyy-MM-dd HH:mm");
    };
    // Here 'd' stands for one digit and every other character for itself.
    static constexpr const char* pattern = "dddd-dd-dd dd:dd";
    // Must come before the loop, which indexes the pattern by positions of the text. "2025-03-07
    // 9:00" has 15 characters and stops here.
    if (text.size() != 16) throw fail();
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) throw fail();
    }
    // Needs no check of its own, because the loop above has proved that the ranges read below hold
    // digits. For "2025-03-07 09:30", number(11, 2) gives 9 and number(14, 2) gives 30.
    auto number = [&](std::size_t at, std::size_t count) {
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    year_month_day date{year{number(0, 4)}, month{static_cast<unsigned>(number(5, 2))},
                        day{static_cast<unsigned>(number(8, 2))}};
    int hour = number(11, 2);
    int minute = number(14, 2);
    // The pattern proves digits, not meaning: 2025-02-30, 24:00 and 12:60 all match it and are
    // refused here.
    if (!date.ok() || hour > 23 || minute > 59) throw fail();
    return local_days{date} + hours{hour} + minutes{minute};
}

// ---- shared steps -------------------------------------------------------------------------

LogInPanel* FindLogInPanel() {
    // Null both when no engine runs and when no login screen is found; callers treat the two
    // alike.
    Kavro::Engine* engine = Kavro::Engine::Current();
    return engine ? engine->FindObjectOfType<LogInPanel>() : nullptr;
}

void QuitApplication() {
    if (Kavro::Engine* engine = Kavro::Engine::Current()) engine->Quit();
}

// The server's message in the shared box, without a cancel button; confirming quits.
void OpenQuitPopup(const std::string& message) {
    // Without a box the message goes to the log and the game keeps running, since quitting hangs
    // on the confirm button.
    PopupManager* popup = PopupManager::Instance();
    if (!popup) {
        Error("NetworkManager: no message box to show: " + message);
        return;
    }
    popup->PopupOpen(false, message, QuitApplication);
}

// Runs until its routine is stopped, as ResetState does. The beat is the same "game/over" post
// that OnApplicationQuit sends, and the first goes out before the first wait. QuitGame skips the
// post while userNo is empty.
Kavro::Routine Heartbeat() {
    for (;;) {
        NetworkManager::QuitGame(false);
        co_yield Kavro::WaitForSeconds{60.0f};
    }
}

// One POST of `form` to `url`; `done` gets the response, or nothing when the request was
// cancelled or its client is gone (the run is ending: no retry, no callback).
using AttemptDone = std::function<void(Kavro::HttpResponse&)>;

// False means nothing was sent, and the caller must complete `finished` itself. True means the
// continuation completes it exactly once: with a result after a dropped or handled response, or
// with the exception that `done` threw.
bool Post(const char* caller, const std::string& url, const std::string& path, const HttpForm& form,
          AttemptDone done, Kavro::TaskSource<void> finished) {
    std::shared_ptr<Kavro::HttpClient> client = AcquireClient(caller);
    if (!client) return false;
    Kavro::Task<Kavro::HttpResponse> reply;
    try {
        // Reported before the send, so the path shows up even when Send then throws. An exception
        // from the hook itself also lands in the catch and stops the attempt.
        if (NetworkManager::OnRequestSent) NetworkManager::OnRequestSent(path);
        // Each attempt reaches the server at most once and goes nowhere but `url`: no resend on a
        // dropped kept-alive connection, no redirect (a 307 would carry the password elsewhere).
        Kavro::HttpRequest request = Kavro::HttpRequest::PostForm(url, form);
        request.reuseConnection = false;
        request.followRedirects = false;
        reply = client->Send(std::move(request));
    } catch (const std::exception& e) {
        Error(std::string("NetworkManager.") + caller + ": " + path + " could not be sent: " + e.what());
        return false;
    }
    // A strong pointer in the continuation would keep the client alive after OnDestroy resets it,
    // and the expired() test could then not recognise a reply that came too late.
    std::weak_ptr<Kavro::HttpClient> weakClient = client;
    reply.ContinueWith(
        [weakClient, done = std::move(done), finished](Kavro::Task<Kavro::HttpResponse> task) mutable {
            Kavro::HttpResponse response = task.Result();
            if (response.cancelled || weakClient.expired()) {
                finished.SetResult();
                return;
            }
            try {
                done(response);
            } catch (...) {
                finished.SetException(std::current_exception());
                return;
            }
            finished.SetResult();
        });
    return true;
}

bool IsTransportError(const Kavro::HttpResponse& response) {
    return response.error == Kavro::HttpErrorKind::Connection ||
           response.error == Kavro::HttpErrorKind::Protocol ||
           response.error == Kavro::HttpErrorKind::DataProcessing;
}

// A failed attempt: one of the three errors, or a redirect, which the game never follows.
bool IsFailedAttempt(const std::string& path, const Kavro::HttpResponse& response) {
    if (IsTransportError(response)) return true;
    // 302 counts as failed and is retried. Other statuses pass: a 404 without one of the three
    // errors set goes on to the reply handler.
    if (response.status < 300 || response.status > 399) return false;
    Error("NetworkManager.GameConnect: " + path + " was answered with HTTP " +
          std::to_string(response.status) +
          ", a redirect; the game does not follow it, and the attempt failed.");
    return true;
}

// The server answered `path`: stage records kept for the pupil may go now. A stage record's
// own answer goes on with the next record itself.
void ServerAnswered(const std::string& path) {
    if (path != ProgressPath) NetworkManager::SendWaitingProgress();
}

Kavro::Task<void> CountedAttempt(std::string path, HttpForm data, NetworkManager::ReplyAction action,
                                 NetworkManager::ReplyAction errorAction, NetworkManager::GiveUpAction giveUp,
                                 int errorCount);

// The first attempt of a request to `baseUrl`; its retries go to gameUrl.
Kavro::Task<void> FirstAttempt(const char* caller, const std::string& baseUrl, std::string path,
                               std::optional<HttpForm> data, NetworkManager::ReplyAction action,
                               NetworkManager::ReplyAction errorAction, NetworkManager::GiveUpAction giveUp) {
    Kavro::TaskSource<void> finished;
    Kavro::Task<void> task = finished.GetTask();
    HttpForm form = data ? std::move(*data) : HttpForm{};
    std::string url = baseUrl + path;
    auto done = [path, form, action, errorAction, giveUp](Kavro::HttpResponse& response) {
        if (IsFailedAttempt(path, response)) {
            CountedAttempt(path, form, action, errorAction, giveUp, 1);
            return;
        }
        if (action) action(response.Text());
        ServerAnswered(path);
    };
    if (!Post(caller, url, path, form, std::move(done), finished)) {
        finished.SetResult();
        if (giveUp) giveUp();
    }
    return task;
}

Kavro::Task<void> CountedAttempt(std::string path, HttpForm data, NetworkManager::ReplyAction action,
                                 NetworkManager::ReplyAction errorAction, NetworkManager::GiveUpAction giveUp,
                                 int errorCount) {
    Kavro::TaskSource<void> finished;
    Kavro::Task<void> task = finished.GetTask();
    std::string url = NetworkManager::gameUrl + path;
    auto done = [path, data, action, errorAction, giveUp, errorCount](Kavro::HttpResponse& response) {
        if (!IsFailedAttempt(path, response)) {
            if (action) action(response.Text());
            ServerAnswered(path);
            return;
        }
        int count = errorCount + 1;
        if (count < LastCountedAttempt) {
            CountedAttempt(path, data, action, errorAction, giveUp, count);
            return;
        }
        // The request is over: whoever waits for it is told before the error record is read.
        if (giveUp) giveUp();
        if (!errorAction) return;
        // The server's error record: {"timestamp", "status", "error", "path"}.
        if (JsonNestsDeeperThan(response.Text(), MaxReplyNesting)) {
            Error("NetworkManager.GameConnect: " + path + " error reply: " + TooDeepMessage(response.Text()));
            return;
        }
        Json record = Json::parse(response.Text(), nullptr, false);
        if (record.is_discarded() || !record.is_object()) {
            Error("NetworkManager.GameConnect: " + path + " failed " + std::to_string(LastCountedAttempt) +
                  " times and its error reply is not a JSON object.");
            return;
        }
        std::string status;
        try {
            status = ReadText(record, "status");
        } catch (const std::exception& e) {
            Error("NetworkManager.GameConnect: " + path + " error reply: " + e.what());
            return;
        }
        errorAction(status);
    };
    if (!Post("GameConnect", url, path, data, std::move(done), finished)) {
        finished.SetResult();
        if (giveUp) giveUp();
    }
    return task;
}

// A reply handler that logs what it could not read; the steps done before the failure stay done.
NetworkManager::ReplyAction Handler(const char* what, std::function<void(const std::string&)> handle) {
    // `what` is kept as a bare pointer, so pass a string literal. Since exceptions end here, an
    // unreadable reply leaves the request's task completed normally.
    return [what, handle = std::move(handle)](const std::string& body) {
        try {
            handle(body);
        } catch (const std::exception& e) {
            Error(std::string("NetworkManager.") + what + ": the reply could not be read: " + e.what());
        }
    };
}

// The login screen again after a login that got no usable answer: the buttons work again and
// the pupil reads why nothing happened.
void LoginUnanswered() {
    NetworkManager::isLoginning = false;
    if (LogInPanel* panel = FindLogInPanel())
        panel->ErrorPopup(NetworkManager::LoginUnreachableMessage);
    else
        Error("NetworkManager.AndroidLogin: the server could not be reached, and no login screen is loaded "
              "to say so.");
}

void OnLoginReply(const Json& reply) {
    int code = ReadInt(reply, "code");
    if (code == -2) {
        OpenQuitPopup(ReadText(reply, "error"));
    } else if (code == -1) {
        std::string error = ReadText(reply, "error");
        // The buttons work again even when the screen has gone meanwhile.
        NetworkManager::isLoginning = false;
        LogInPanel* panel = FindLogInPanel();
        if (!panel) throw ReplyError("no login screen (LogInPanel) is loaded to show the error");
        panel->ErrorPopup(error);
    } else if (code == 1) {
        NetworkManager::uuid = ReadText(ReadData(reply), "uuid");
        NetworkManager::loginId = s_pendingLoginId;
        LogInPanel* panel = FindLogInPanel();
        if (!panel) throw ReplyError("no login screen (LogInPanel) is loaded to close");
        panel->GetNode().SetActive(false);
    }
}

void OnUserInfoReply(const std::string& body) {
    using namespace Kavro::Sorvane;
    Json reply = ParseReply(body);
    int code = ReadInt(reply, "code");
    if (code == -1) {
        OpenQuitPopup(ReadText(reply, "error"));
        return;
    }
    if (code != 1) return;

    NetworkManager::isLogin = true;
    ProgressOutbox::NewLogin();
    const Json& data = ReadData(reply);
    NetworkManager::userNo = ReadText(data, "userNo");
    NetworkManager::uuid = ReadText(data, "uuid");
    NetworkManager::LogTime();
    NetworkManager::isGuestLogin = ReadBool(data, "isGuest");

    if (Has(reply, "endTime") && Has(reply, "startTime")) {
        // Both ends are read before either is kept: half a period would close play all morning.
        std::string today = FormatDate(NetworkManager::Now ? NetworkManager::Now() : LocalNow());
        NetworkManager::LocalDateTime end = ParseExactDateTime(today + " " + ReadText(reply, "endTime"));
        NetworkManager::LocalDateTime start = ParseExactDateTime(today + " " + ReadText(reply, "startTime"));
        NetworkManager::shutDownEndDateTime = end;
        NetworkManager::shutDownStartDateTime = start;
    }

    int lastGrade = ReadInt(reply, "lastGrade");
    int lastStage = ReadInt(reply, "lastStage");
    if (lastGrade >= 1 && lastGrade <= SvNetDataCenter::GradeCount) NetworkManager::knownGrade = lastGrade;
    if (lastGrade == 0 || lastStage == 0) return;
    if (lastGrade < 1 || lastGrade > SvNetDataCenter::GradeCount || lastStage < 1 ||
        lastStage > SvNetDataCenter::MainStageCount)
        throw ReplyError("lastGrade " + std::to_string(lastGrade) + " / lastStage " +
                         std::to_string(lastStage) + " name no stage");
    SvNetDataCenter::Grade = static_cast<eGrade>(lastGrade - 1);
    SvNetDataCenter::MainStage = static_cast<eMainStage>(lastStage - 1);
    SvScene_Lobby* lobby = SvScene_Lobby::Instance();
    if (!lobby) throw ReplyError("no lobby is loaded to open the last main stage");
    lobby->OnClick_MainStage(lastStage);
}

// Nothing is kept from this reply; a malformed one still ends as a log line through Handler.
void OnGameOverReply(const std::string& body) {
    Json reply = ParseReply(body);
    (void)ReadInt(reply, "code");
}

// The answer to a stage record: taken (code 1) or refused, it leaves the store and the next
// record may go; an answer that cannot be read leaves it waiting.
void OnStageClearReply(const std::string& key, const std::string& body) {
    Json reply;
    int code = 0;
    try {
        reply = ParseReply(body);
        code = ReadInt(reply, "code");
    } catch (...) {
        ProgressOutbox::Unsent(key);
        throw;
    }
    Info("NetworkManager.StageClear: " +
         MaskSecrets(std::move(reply)).dump(-1, ' ', false, Json::error_handler_t::replace));
    if (code == 1)
        ProgressOutbox::Confirmed(key);
    else
        ProgressOutbox::Refused(key, code);
    NetworkManager::SendWaitingProgress();
}

// One "game/prog/save" of a kept record, as the login now in use (its user number and uuid).
void SendProgress(const std::string& key, int grade, int stage, int level, bool fromStore) {
    HttpForm form;
    form.Add("userNo", NetworkManager::userNo)
        .Add("gameNo", NetworkManager::gameId)
        .Add("grade", grade)
        .Add("stageNum", stage)
        .Add("level", level)
        .Add("uuid", NetworkManager::uuid);
    auto finish = [fromStore] {
        if (fromStore) s_sendingWaiting = false;
    };
    NetworkManager::ReplyAction reply = Handler("StageClear", [key, finish](const std::string& body) {
        finish();
        OnStageClearReply(key, body);
    });
    NetworkManager::GiveUpAction giveUp = [key, finish] {
        finish();
        ProgressOutbox::Unsent(key);
        Kavro::Log::Warning("NetworkManager.StageClear: the server did not answer; the stage record waits on "
                            "the device.");
    };
    FirstAttempt("GameConnect", NetworkManager::gameUrl, ProgressPath, std::move(form), std::move(reply),
                 nullptr, std::move(giveUp));
}

} // namespace

std::string NetworkManager::serverUrl = SORVANE_SERVER_URL;
std::string NetworkManager::gameUrl = std::string(SORVANE_SERVER_URL) + "/api/";
std::string NetworkManager::testGameUrl = std::string(SORVANE_SERVER_URL) + "/api/";
std::string NetworkManager::GuestLoginId = "guest";
std::string NetworkManager::GuestLoginPassword = "sorvane-guest";
std::string NetworkManager::userNo;
std::string NetworkManager::uuid;
bool NetworkManager::isLogin = false;
NetworkManager::LocalDateTime NetworkManager::shutDownStartDateTime{};
NetworkManager::LocalDateTime NetworkManager::shutDownEndDateTime{};
bool NetworkManager::isLoginning = false;
bool NetworkManager::isGuestLogin = false;
std::string NetworkManager::loginId;
int NetworkManager::knownGrade = 0;
int NetworkManager::grade = 0;
int NetworkManager::stageNum = 0;
int NetworkManager::level = 0;
std::function<NetworkManager::LocalDateTime()> NetworkManager::Now = LocalNow;
std::function<void(const std::string&)> NetworkManager::OnRequestSent;

// Pass the address without a trailing slash. Retries read gameUrl when they are sent, so a change
// also redirects the remaining attempts of a request under way.
void NetworkManager::SetServerUrl(const std::string& url) {
    serverUrl = url;
    gameUrl = url + "/api/";
}

void NetworkManager::AndroidLogin(bool isGuest) {
    if (isLoginning) return;
    HttpForm form;
    form.Add("gameNo", gameId);
    if (isGuest) {
        form.Add("loginId", GuestLoginId).Add("loginPw", GuestLoginPassword);
        s_pendingLoginId.clear();
    } else {
        LogInPanel* panel = FindLogInPanel();
        if (!panel) {
            Error("NetworkManager.AndroidLogin: no login screen (LogInPanel) is loaded; nothing was sent.");
            return;
        }
        form.Add("loginId", panel->idInput ? panel->idInput->GetText() : std::string{});
        s_pendingLoginId = panel->idInput ? panel->idInput->GetText() : std::string{};
        form.Add("loginPw", panel->passwordInput ? panel->passwordInput->GetText() : std::string{});
    }
    isLoginning = true;
    ReplyAction reply = [](const std::string& body) {
        const char* failure = "NetworkManager.AndroidLogin: the reply could not be read: ";
        Json parsed;
        try {
            parsed = ParseReply(body);
            (void)ReadInt(parsed, "code");
        } catch (const std::exception& e) {
            // No answer of the server's after all (a proxy's page, a broken reply): the pupil
            // may try again.
            Error(failure + std::string(e.what()));
            LoginUnanswered();
            return;
        }
        try {
            OnLoginReply(parsed);
        } catch (const std::exception& e) {
            Error(failure + std::string(e.what()));
            // The login did not go through (a code 1 without its uuid): the buttons work again.
            if (isLoginning && uuid.empty()) LoginUnanswered();
        }
    };
    FirstAttempt("GameConnect", gameUrl, "game/login", std::move(form), std::move(reply), nullptr,
                 LoginUnanswered);
}

void NetworkManager::Login() {
    HttpForm form;
    form.Add("gameNo", gameId).Add("uuid", uuid);
    GameConnect("game/userInfo", std::move(form), Handler("Login", OnUserInfoReply), nullptr);
}

void NetworkManager::StageClear(int grade, int stage, int level) {
    std::optional<std::string> key = ProgressOutbox::Keep({userNo, loginId, grade, stage, level});
    if (!key) {
        // Nothing the store could keep: the one chance is now.
        if (!userNo.empty()) SendProgress({}, grade, stage, level, false);
        return;
    }
    // One record at a time, oldest first: the server takes the last one sent as the stage
    // played last. This one goes now, or after those still waiting before it.
    SendWaitingProgress();
    if (!s_sendingWaiting) {
        // Not logged in as far as the server knows (no user information yet).
        ProgressOutbox::Unsent(*key);
        Kavro::Log::Warning("NetworkManager.StageClear: no login yet; the stage record waits on the device.");
    }
}

void NetworkManager::SendWaitingProgress() {
    if (s_sendingWaiting || !isLogin || userNo.empty()) return;
    std::optional<ProgressOutbox::Entry> next = ProgressOutbox::TakeOldestFor(userNo, loginId);
    if (!next) return;
    s_sendingWaiting = true;
    SendProgress(next->key, next->record.grade, next->record.stage, next->record.level, true);
}

// The argument has no effect. An empty userNo means no user information has arrived, and then
// there is no play time to report.
void NetworkManager::QuitGame(bool /*isQuit*/) {
    if (userNo.empty()) return;
    HttpForm form;
    form.Add("userNo", userNo).Add("gameNo", gameId).Add("uuid", uuid);
    GameConnect("game/over", std::move(form), Handler("QuitGame", OnGameOverReply), nullptr);
}

// A routine needs a component to run on, and a return of 0 from StartRoutine is taken as a
// refusal.
void NetworkManager::LogTime() {
    NetworkManager* owner = Instance();
    if (!owner || owner->StartRoutine(Heartbeat()) == 0)
        Error("NetworkManager.LogTime: no active instance to run the heartbeat on.");
}

Kavro::Task<void> NetworkManager::GameConnect(std::string path, std::optional<HttpForm> data,
                                              ReplyAction action, ReplyAction errorAction) {
    return FirstAttempt("GameConnect", gameUrl, std::move(path), std::move(data), std::move(action),
                        std::move(errorAction), nullptr);
}

// Starts a further attempt and drops its task. A task returned by GameConnect therefore covers one
// attempt, not the retries it sets off; those show in PendingRequests.
void NetworkManager::StartGameConnect(std::string path, HttpForm data, ReplyAction action,
                                      ReplyAction errorAction, int errorCount) {
    GameConnect(std::move(path), std::move(data), std::move(action), std::move(errorAction), errorCount);
}

Kavro::Task<void> NetworkManager::GameConnect(std::string path, HttpForm data, ReplyAction action,
                                              ReplyAction errorAction, int errorCount) {
    return CountedAttempt(std::move(path), std::move(data), std::move(action), std::move(errorAction),
                          nullptr, errorCount);
}

Kavro::Task<void> NetworkManager::TempGameConnect(std::string path, std::optional<HttpForm> data,
                                                  ReplyAction action, ReplyAction errorAction) {
    return FirstAttempt("TempGameConnect", testGameUrl, std::move(path), std::move(data), std::move(action),
                        std::move(errorAction), nullptr);
}

// Both ends are included. With start 23:00 and end 07:00 on the same date, 23:30 passes the first
// test and 03:00 the second, while 12:00 fails both. With 01:00 to 05:00 the time must meet both
// bounds.
bool NetworkManager::IsShutDownTime(LocalDateTime start, LocalDateTime end, LocalDateTime now) {
    if (start > end) return start <= now || now <= end;
    return start <= now && now <= end;
}

std::size_t NetworkManager::PendingRequests() {
    return s_client ? s_client->PendingCount() : 0;
}

// Without a client nothing can be under way, hence true at once.
bool NetworkManager::WaitForIdle(std::chrono::milliseconds timeout) {
    return s_client ? s_client->WaitForIdle(timeout) : true;
}

void NetworkManager::ResetState() {
    userNo.clear();
    uuid.clear();
    isLogin = false;
    shutDownStartDateTime = {};
    shutDownEndDateTime = {};
    isLoginning = false;
    isGuestLogin = false;
    loginId.clear();
    knownGrade = 0;
    s_pendingLoginId.clear();
    s_sendingWaiting = false;
    ProgressOutbox::ResetRun();
    grade = 0;
    stageNum = 0;
    level = 0;
    Now = LocalNow;
    OnRequestSent = nullptr;
    if (NetworkManager* owner = instance.Get()) owner->StopAllRoutines();
    // Cancelled requests are neither retried nor answered.
    if (s_client) s_client->CancelAll();
}

void NetworkManager::Reflect(Kavro::TypeBuilder<NetworkManager>& /*type*/) {
    // All state is static: nothing for a scene to set.
}

void NetworkManager::OnUpdate() {
    // isLogin keeps the message away from players who have not logged in, and the instance test
    // keeps a second copy of the component from acting as well.
    if (!isLogin || instance.Get() != this) return;
    LocalDateTime now = Now ? Now() : LocalNow();
    if (IsShutDownTime(shutDownStartDateTime, shutDownEndDateTime, now)) OpenQuitPopup(ShutDownMessage);
}

void NetworkManager::OnApplicationQuit() {
    if (instance.Get() != this) return;
    // Must precede the wait, which would otherwise have no final post to wait for. The wait is
    // bounded, so a silent server delays quitting by about 1.5 seconds at most.
    QuitGame(false);
    // Lets the last "game/over" reach the server before the process ends.
    WaitForIdle(std::chrono::milliseconds(1500));
}

void NetworkManager::OnDestroy() {
    // A component that does not own the client must leave it alone, or its removal would cancel
    // the requests of the real instance.
    if (s_clientOwner != this) return;
    s_clientOwner = nullptr;
    // Requests under way are cancelled; their replies are dropped.
    s_client.reset();
}
