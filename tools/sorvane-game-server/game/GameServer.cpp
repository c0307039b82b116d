/*
 * Applies the game's rules for accounts, logins, sessions and progress on top of a GameStore, and
 * turns each outcome into a GameReply or an exception. Account management throws
 * std::invalid_argument for unfit input, while the four game operations answer refusals with a
 * failure reply. Login creates a random uuid whose hash is the session's key in the store;
 * UserInfo, SaveProgress and GameOver hash the uuid they are given in the same way to find that
 * session again. Password attempts pass through the LoginThrottle, which counts failures in the
 * same store.
 */
#include "tools/sorvane-game-server/game/GameServer.h"

#include <chrono>
#include <stdexcept>

#include "tools/sorvane-game-server/game/GameSecrets.h"
#include "tools/sorvane-game-server/game/GameTexts.h"
#include "tools/sorvane-game-server/game/TextRules.h"
#include "tools/sorvane-game-server/store/GameStore.h"

namespace SorvaneServer {

namespace {

// Limits count bytes, not characters: a Hangul syllable takes three bytes in UTF-8, so a 200-byte
// profile text holds at most 66 of them.
constexpr std::size_t kMaxLoginIdBytes = 64;
constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr std::size_t kMaxProfileBytes = 200;

// The size test comes before the scans, so an oversized ID is refused without reading it through.
// Tabs and line breaks are caught as control characters, the plain space by the separate find.
void CheckLoginId(const std::string& loginId) {
    if (loginId.empty()) throw std::invalid_argument("the account ID is empty");
    if (loginId.size() > kMaxLoginIdBytes)
        throw std::invalid_argument("the account ID is longer than 64 bytes");
    if (!TextRules::IsValidUtf8(loginId)) throw std::invalid_argument("the account ID is not UTF-8 text");
    if (TextRules::HasControlCharacter(loginId) || loginId.find(' ') != std::string::npos)
        throw std::invalid_argument("the account ID holds spaces or control characters");
}

void CheckPassword(const std::string& password) {
    if (password.empty()) throw std::invalid_argument("the password is empty");
    if (password.size() > kMaxPasswordBytes)
        throw std::invalid_argument("the password is longer than 1024 bytes");
}

// An empty text passes, which the guest account relies on: it is created with an empty name and
// school. `what` only names the field in the message.
void CheckProfileText(const std::string& text, const char* what) {
    if (text.size() > kMaxProfileBytes || !TextRules::IsValidUtf8(text) ||
        TextRules::HasControlCharacter(text))
        throw std::invalid_argument(std::string("the ") + what +
                                    " must be UTF-8 text of at most 200 bytes without control characters");
}

} // namespace

// The order matters: settings_ is set before Now() reads its clock, libsodium is started before
// the first hash, and the store is open before the throttle takes a reference to it. The members
// are declared in the same order, so the throttle is destroyed before the store it refers to.
GameServer::GameServer(const std::string& databaseAddress, GameServerSettings settings,
                       const GameStoreOptions& storeOptions)
    : settings_(std::move(settings)) {
    GameSecrets::Initialise();
    // Made now, so the first login with an unknown id takes no longer than any other.
    GameSecrets::PrepareStandInHash();
    store_ = OpenGameStore(databaseAddress, Now(), storeOptions);
    LoginThrottle::Clock clockMs;
    // The settings' clock counts seconds and the throttle milliseconds, so 1700000000 becomes
    // 1700000000000. Without a settings clock clockMs stays empty and the throttle reads the
    // system clock itself. Capturing `this` works because a GameServer cannot be copied or moved.
    if (settings_.clock) clockMs = [this] { return settings_.clock() * 1000; };
    throttle_ = std::make_unique<LoginThrottle>(*store_, std::move(clockMs), settings_.throttleSleep);
}

GameServer::~GameServer() = default;

std::int64_t GameServer::Now() const {
    if (settings_.clock) return settings_.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Cheap checks run first, because the hash further down is deliberately slow.
std::int64_t GameServer::AddAccount(const NewAccount& account) {
    CheckLoginId(account.loginId);
    CheckPassword(account.password);
    CheckProfileText(account.name, "name");
    CheckProfileText(account.school, "school");
    // Grade 0 is accepted as well; EnsureGuestAccount passes it for the guest, who has no grade.
    if (account.grade < 0 || account.grade > MaxGrade)
        throw std::invalid_argument("the grade must be 1 to 6");
    // An early answer that spares the hash for a taken ID. It does not replace the test of the
    // store's result below, which also covers an ID added in between.
    if (FindAccount(account.loginId)) throw std::invalid_argument("an account with this ID already exists");

    const std::string hash = GameSecrets::HashPassword(account.password);
    // Another process may have added the same id since the check: the store says so.
    const std::optional<std::int64_t> userNo = store_->AddAccount(account, hash, Now());
    if (!userNo) throw std::invalid_argument("an account with this ID already exists");
    return *userNo;
}

// Can be repeated at every start: it creates the account when absent, otherwise brings its
// password in line, and returns the same user number.
std::int64_t GameServer::EnsureGuestAccount(const std::string& loginId, const std::string& password) {
    CheckLoginId(loginId);
    CheckPassword(password);
    std::optional<LoginRecord> existing = store_->FindLogin(loginId);
    if (!existing) {
        try {
            // AddAccount also throws for reasons other than a taken ID, so the catch looks the
            // account up again and rethrows when there is still none. When another process won,
            // control goes on to the checks below, since that account may belong to a pupil or
            // have another password.
            return AddAccount({loginId, password, "", "", 0, true});
        } catch (const std::invalid_argument&) {
            existing = store_->FindLogin(loginId); // another process made it first
            if (!existing) throw;
        }
    }
    // This must come before the password update, or a pupil's password would be replaced by the
    // guest's.
    if (!existing->isGuest)
        throw std::invalid_argument("the guest ID \"" + loginId + "\" belongs to a pupil's account");
    // Hashes are salted, so hashing the same password again gives a different text; only a
    // verification can tell whether it has changed. The store is written only when it has.
    if (!GameSecrets::VerifyPassword(existing->passwordHash, password))
        store_->SetPasswordHash(existing->userNo, GameSecrets::HashPassword(password));
    return existing->userNo;
}

// Unlocking skips the guest test. An unknown ID passes that test too and is refused by the result
// of SetLocked.
void GameServer::SetAccountLocked(std::string_view loginId, bool locked) {
    // Every guest shares the one account: locking it would close the guest button for everyone.
    if (locked) {
        const std::optional<LoginRecord> account = store_->FindLogin(loginId);
        if (account && account->isGuest)
            throw std::invalid_argument("the guest account cannot be locked: every guest shares it");
    }
    if (!store_->SetLocked(loginId, locked)) throw std::invalid_argument("there is no account with this ID");
}

std::optional<AccountInfo> GameServer::FindAccount(std::string_view loginId) const {
    return store_->FindAccount(loginId);
}

std::vector<ProgressRecord> GameServer::ListProgress(std::int64_t userNo) const {
    return store_->ListProgress(userNo);
}

// The store knows sessions by the hash of their uuid, so the uuid has to go through SessionKey
// before any lookup.
std::optional<SessionInfo> GameServer::FindSession(std::string_view uuid) const {
    return store_->FindSession(GameSecrets::SessionKey(uuid));
}

// The steps run in a fixed order: find the account, wait out earlier failures, verify, record the
// result, and only then look at the lock. An unknown ID and a wrong password both cost one
// verification, record a failure on the same keys and return the same text.
GameReply GameServer::Login(int gameNo, std::string_view loginId, std::string_view loginPw,
                            std::string_view clientAddress) {
    if (gameNo != GameNo) return GameReply::Failure(-1, GameTexts::WrongGame);
    if (loginId.empty() || loginPw.empty()) return GameReply::Failure(-1, GameTexts::WrongLogin);

    const std::optional<LoginRecord> account = store_->FindLogin(loginId);
    // Keyed by the id as typed, whether or not it exists, so the wait tells nothing about ids. The
    // guest's password is no secret and its account is everyone's: only its address counts.
    std::vector<ThrottleKey> keys;
    // Built even for the guest, but added to `keys` only for other accounts and unknown IDs. A
    // guest login without a client address therefore has no keys and is not held.
    const ThrottleKey accountKey{"pupil-account", std::string(loginId), ThrottleRule::PerAccount()};
    if (!(account && account->isGuest)) keys.push_back(accountKey);
    if (!clientAddress.empty())
        keys.push_back({"pupil-address", std::string(clientAddress), ThrottleRule::PerAddress()});
    // Holds the calling thread before the password is checked, so even a right password waits
    // after repeated failures.
    throttle_->WaitBeforeAttempt(keys);

    if (!account) {
        GameSecrets::VerifyAgainstNobody(loginPw);
        throttle_->RecordFailure(keys);
        return GameReply::Failure(-1, GameTexts::WrongLogin);
    }
    if (!GameSecrets::VerifyPassword(account->passwordHash, loginPw)) {
        throttle_->RecordFailure(keys);
        return GameReply::Failure(-1, GameTexts::WrongLogin, account->userNo);
    }
    // Runs before the lock test, so the right password clears the count of a locked account too.
    // The address keeps its failures.
    if (!account->isGuest) throttle_->RecordSuccess(accountKey);
    // Only someone who knows the password learns that the account is locked.
    if (account->isLocked) return GameReply::Failure(-2, GameTexts::AccountLocked, account->userNo);

    // The plain uuid goes only into the reply; the store receives its hash. With the default idle
    // time a login at second 1000000 is stored with expiry 1043200.
    const std::string uuid = GameSecrets::NewSessionUuid();
    const std::int64_t now = Now();
    store_->AddSession(GameSecrets::SessionKey(uuid), account->userNo, now,
                       now + settings_.sessionIdleSeconds,
                       account->isGuest ? settings_.maxGuestSessions : settings_.maxSessionsPerAccount);
    return GameReply::Success({{"uuid", uuid}}, account->userNo);
}

// Passes the store a new expiry counted from now, so use keeps a session going. The lock is tested
// here as well, because an account may be locked after its login.
GameReply GameServer::UserInfo(int gameNo, std::string_view uuid) {
    if (gameNo != GameNo) return GameReply::Failure(-1, GameTexts::WrongGame);

    const std::int64_t now = Now();
    const std::optional<SessionUser> user =
        store_->UseSession(GameSecrets::SessionKey(uuid), now, now + settings_.sessionIdleSeconds);
    if (!user) return GameReply::Failure(-1, GameTexts::SessionExpired);
    if (user->isLocked) return GameReply::Failure(-1, GameTexts::AccountLocked, user->userNo);

    GameReply reply = GameReply::Success(
        {{"userNo", std::to_string(user->userNo)}, {"uuid", std::string(uuid)}, {"isGuest", user->isGuest}},
        user->userNo);
    reply.body["lastGrade"] = user->lastGrade;
    reply.body["lastStage"] = user->lastStage;
    // Both keys are left out, not sent empty, when no closed period is set.
    if (settings_.closedPeriod) {
        reply.body["startTime"] = settings_.closedPeriod->from.ToString();
        reply.body["endTime"] = settings_.closedPeriod->until.ToString();
    }
    return reply;
}

// The numbers are checked against the 1-based stage grid before the store is asked, so 0 is
// refused for grade, stage and level alike.
GameReply GameServer::SaveProgress(std::int64_t userNo, int gameNo, int grade, int stageNum, int level,
                                   std::string_view uuid) {
    if (gameNo != GameNo) return GameReply::Failure(-1, GameTexts::WrongGame, userNo);
    if (grade < 1 || grade > MaxGrade) return GameReply::Failure(-1, GameTexts::BadField("grade"), userNo);
    if (stageNum < 1 || stageNum > MaxStageNum)
        return GameReply::Failure(-1, GameTexts::BadField("stageNum"), userNo);
    if (level < 1 || level > MaxLevel) return GameReply::Failure(-1, GameTexts::BadField("level"), userNo);

    // A save is taken only with a live login of its own user: the user number alone (they run 1,
    // 2, 3...) would let anyone rewrite anyone's progress. Every refusal reads the same (unknown
    // number, another user's uuid, an expired or missing one), so neither numbers nor logins can
    // be probed; the guest account (shared by everyone, and the game does not send its saves)
    // and locked accounts are refused too.
    const std::int64_t now = Now();
    // An empty uuid would still hash to a well-formed key, so it is turned away before the store
    // is called.
    if (uuid.empty() ||
        !store_->SaveProgress(userNo, {grade, stageNum, level, now}, GameSecrets::SessionKey(uuid), now))
        return GameReply::Failure(-1, GameTexts::SessionExpired, userNo);
    return GameReply::Success(nlohmann::json::object(), userNo);
}

// Hands the store a shorter expiry than UserInfo does: with the defaults, a heartbeat at second
// 1000000 gives 1001800, half an hour on.
GameReply GameServer::GameOver(std::int64_t userNo, int gameNo, std::string_view uuid) {
    if (gameNo != GameNo) return GameReply::Failure(-1, GameTexts::WrongGame, userNo);
    const std::int64_t now = Now();
    if (!store_->Heartbeat(GameSecrets::SessionKey(uuid), userNo, now,
                           now + settings_.sessionAfterHeartbeatSeconds))
        return GameReply::Failure(-1, GameTexts::SessionExpired, userNo);
    return GameReply::Success(nlohmann::json::object(), userNo);
}

} // namespace SorvaneServer
