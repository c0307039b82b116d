// The rules of the reference game server: accounts with password hashes, a guest account,
// sessions by uuid, cleared stages and the last stage played, kept in a GameStore (SQLite or
// PostgreSQL). The four protocol operations take typed values and give the JSON reply the game
// reads; the HTTP layer only turns forms into calls. Safe to call from several threads; it keeps
// no state of its own, so several processes on one database answer alike.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sorvane-game-server/game/GameReply.h"
#include "tools/sorvane-game-server/game/GameServerSettings.h"
#include "tools/sorvane-game-server/game/LoginThrottle.h"
#include "tools/sorvane-game-server/store/GameRecords.h"
#include "tools/sorvane-game-server/store/GameStore.h"

namespace SorvaneServer {

class GameServer {
public:
    // The only game this server answers for; every form carries it as "gameNo".
    static constexpr int GameNo = 2;
    // The stage grid of the game: 6 grades x 6 main stages x 5 sub stages, 1-based on the wire.
    static constexpr int MaxGrade = 6;
    static constexpr int MaxStageNum = 6;
    static constexpr int MaxLevel = 5;

    // Opens or creates the store at `databaseAddress`: a SQLite file (":memory:" for a private
    // in-memory one) or a postgresql:// address, with its schema migrated. Throws
    // StoreUnavailable when the database cannot be reached, std::runtime_error when it cannot be
    // used.
    explicit GameServer(const std::string& databaseAddress, GameServerSettings settings = {},
                        const GameStoreOptions& storeOptions = {});
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Adds an account and returns its user number. Throws std::invalid_argument for an id that
    // is taken, empty or unfit (spaces, control characters, not UTF-8, too long), an empty
    // password, or a grade outside 0..6.
    std::int64_t AddAccount(const NewAccount& account);
    // Makes sure the guest account `loginId` exists with `password`. Throws
    // std::invalid_argument when `loginId` belongs to a pupil's account.
    std::int64_t EnsureGuestAccount(const std::string& loginId, const std::string& password);
    // Throws std::invalid_argument for an unknown id, or for locking the guest account.
    void SetAccountLocked(std::string_view loginId, bool locked);
    std::optional<AccountInfo> FindAccount(std::string_view loginId) const;
    // Cleared stages of one account, oldest first.
    std::vector<ProgressRecord> ListProgress(std::int64_t userNo) const;
    std::optional<SessionInfo> FindSession(std::string_view uuid) const;

    // "game/login": code 1 with data.uuid of a new session; -1 for a wrong id or password (one
    // text for both, so ids cannot be probed); -2 for a locked account. After repeated failures
    // on the id or from `clientAddress` (empty when unknown) the attempt is held first
    // (LoginThrottle).
    GameReply Login(int gameNo, std::string_view loginId, std::string_view loginPw,
                    std::string_view clientAddress = {});
    // "game/userInfo": code 1 with data.userNo (text), data.uuid, data.isGuest, lastGrade and
    // lastStage (0 when none), and startTime/endTime only when a closed period is set; -1 for
    // an unknown or expired session or a locked account.
    GameReply UserInfo(int gameNo, std::string_view uuid);
    // "game/prog/save": records the cleared stage (once) and makes it the account's last stage
    // played, only when `uuid` is a live login of `userNo`.
    GameReply SaveProgress(std::int64_t userNo, int gameNo, int grade, int stageNum, int level,
                           std::string_view uuid);
    // "game/over": a heartbeat or the end of play; counted, and keeps the session for
    // sessionAfterHeartbeatSeconds (it cannot tell the last one from the others).
    GameReply GameOver(std::int64_t userNo, int gameNo, std::string_view uuid);

    // Seconds since 1970 by the server's clock (the settings' clock when given).
    std::int64_t Now() const;
    // The store, for the teacher's page (tools/sorvane-game-server/teacher/).
    GameStore& Store() const { return *store_; }
    // The login throttle, for the teacher's page's logins (keys of their own kinds).
    const LoginThrottle& Throttle() const { return *throttle_; }

private:
    GameServerSettings settings_;
    std::unique_ptr<GameStore> store_;
    std::unique_ptr<LoginThrottle> throttle_;
};

} // namespace SorvaneServer
