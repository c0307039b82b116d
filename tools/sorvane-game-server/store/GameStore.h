// Where the reference game server keeps accounts, sessions and progress. Everything a request
// needs lives here, not in the server process, so several processes on one database can answer
// any request. Two stores: SQLite (one file, the default) and PostgreSQL (a district's servers).
// Every operation may throw StoreUnavailable (the database is gone; the next call reconnects) or
// std::runtime_error.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sorvane-game-server/store/GameRecords.h"
#include "tools/sorvane-game-server/store/LoginThrottleStore.h"

namespace SorvaneServer {

class SqlConnectionPool;

// What a login needs of an account.
struct LoginRecord {
    std::int64_t userNo = 0;
    std::string passwordHash;
    bool isGuest = false;
    bool isLocked = false;
};

// The account behind a live session.
struct SessionUser {
    std::int64_t userNo = 0;
    bool isGuest = false;
    bool isLocked = false;
    int lastGrade = 0;
    int lastStage = 0;
};

class GameStore : public LoginThrottleStore {
public:
    virtual ~GameStore() = default;

    // The new user number, or none when the login id is taken.
    virtual std::optional<std::int64_t> AddAccount(const NewAccount& account, const std::string& passwordHash,
                                                   std::int64_t now) = 0;
    virtual std::optional<AccountInfo> FindAccount(std::string_view loginId) = 0;
    virtual std::optional<LoginRecord> FindLogin(std::string_view loginId) = 0;
    virtual void SetPasswordHash(std::int64_t userNo, const std::string& passwordHash) = 0;
    // False when there is no account with the id.
    virtual bool SetLocked(std::string_view loginId, bool locked) = 0;
    virtual std::vector<ProgressRecord> ListProgress(std::int64_t userNo) = 0;

    // Sessions are found by `sessionKey`, a hash of the uuid the game holds (GameSecrets), so the
    // table holds nothing a reader could log in with. A session is live while its `live_until`
    // is at or after the time asked about.

    // Adds a session seen at `now` and live until `liveUntil`; drops every expired session and
    // the user's oldest ones beyond `maxSessions` - 1, so the table stays about one row per
    // pupil playing.
    virtual void AddSession(const std::string& sessionKey, std::int64_t userNo, std::int64_t now,
                            std::int64_t liveUntil, int maxSessions) = 0;
    virtual std::optional<SessionInfo> FindSession(std::string_view sessionKey) = 0;
    // The user of a session live at `now`, which is then seen at `now` and live until `liveUntil`.
    virtual std::optional<SessionUser> UseSession(std::string_view sessionKey, std::int64_t now,
                                                  std::int64_t liveUntil) = 0;
    // Counts a heartbeat on `userNo`'s own session when it is live at `now`, which then lives until
    // `liveUntil`, and marks the minute as played for a pupil's account; false otherwise.
    virtual bool Heartbeat(std::string_view sessionKey, std::int64_t userNo, std::int64_t now,
                           std::int64_t liveUntil) = 0;
    // In one durable transaction: records the cleared stage (once: a stage already recorded keeps
    // its first time) and makes it the last played, only for a pupil's account (not the guest,
    // not locked) whose session `sessionKey` is live at `now`. False, with nothing written,
    // otherwise.
    virtual bool SaveProgress(std::int64_t userNo, const ProgressRecord& record, std::string_view sessionKey,
                              std::int64_t now) = 0;

    // The store's connections, for the teacher's page's own statements on the same database.
    virtual SqlConnectionPool& Connections() = 0;
};

struct GameStoreOptions {
    // PostgreSQL: connections kept open at most (one per busy worker thread).
    int maxConnections = 16;
    // While the database cannot be reached (a restart), a request waits this long for a new
    // connection before it fails.
    std::chrono::milliseconds reconnectHold{5000};
};

// `address` is a SQLite file path (":memory:" for a private in-memory store) or a PostgreSQL
// address ("postgresql://..." or "postgres://..."). Connects, applies the schema migrations and
// returns the store. Throws StoreUnavailable when the database cannot be reached, std::runtime_error
// when it cannot be used.
std::unique_ptr<GameStore> OpenGameStore(const std::string& address, std::int64_t now,
                                         const GameStoreOptions& options = {});

// True for addresses that name a PostgreSQL database.
bool IsPostgresAddress(std::string_view address);

} // namespace SorvaneServer
