// GameStore written once in SQL that SQLite and PostgreSQL both take, over a pool of
// connections. SqliteGameStore and PostgresGameStore only open their connections.
#pragma once

#include <memory>

#include "tools/sorvane-game-server/GameStore.h"
#include "tools/sorvane-game-server/SqlConnectionPool.h"

namespace SorvaneServer {

class SqlGameStore : public GameStore {
public:
    std::optional<std::int64_t> AddAccount(const NewAccount& account, const std::string& passwordHash,
                                           std::int64_t now) override;
    std::optional<AccountInfo> FindAccount(std::string_view loginId) override;
    std::optional<LoginRecord> FindLogin(std::string_view loginId) override;
    void SetPasswordHash(std::int64_t userNo, const std::string& passwordHash) override;
    bool SetLocked(std::string_view loginId, bool locked) override;
    std::vector<ProgressRecord> ListProgress(std::int64_t userNo) override;
    void AddSession(const std::string& sessionKey, std::int64_t userNo, std::int64_t now,
                    std::int64_t liveUntil, int maxSessions) override;
    std::optional<SessionInfo> FindSession(std::string_view sessionKey) override;
    std::optional<SessionUser> UseSession(std::string_view sessionKey, std::int64_t now,
                                          std::int64_t liveUntil) override;
    bool Heartbeat(std::string_view sessionKey, std::int64_t userNo, std::int64_t now,
                   std::int64_t liveUntil) override;
    bool SaveProgress(std::int64_t userNo, const ProgressRecord& record, std::string_view sessionKey,
                      std::int64_t now) override;
    std::optional<LoginFailures> FindLoginFailures(std::string_view kind, std::string_view key) override;
    std::int64_t AddLoginFailure(std::string_view kind, std::string_view key, std::int64_t nowMs,
                                 std::int64_t leakEveryMs, std::int64_t forgetBeforeMs) override;
    void ClearLoginFailures(std::string_view kind, std::string_view key) override;
    SqlConnectionPool& Connections() override { return *_pool; }

protected:
    // The pool must not be null, because the methods use it without a check.
    explicit SqlGameStore(std::unique_ptr<SqlConnectionPool> pool) : _pool(std::move(pool)) {}

private:
    // Safe: doing the work twice leaves the database as doing it once (reads, settings, saves of
    // a stage, which is recorded once).
    enum class Repeat { OnlyWithoutEffect, Safe };
    // Runs `work` on a pooled connection, and once more on a fresh one when the database was lost
    // and the first try had no effect or may be repeated.
    template <typename Work> auto WithConnection(Work&& work, Repeat repeat = Repeat::OnlyWithoutEffect);

    std::unique_ptr<SqlConnectionPool> _pool;
};

class SqliteGameStore : public SqlGameStore {
public:
    SqliteGameStore(const std::string& path, std::int64_t now, const GameStoreOptions& options = {});
};

class PostgresGameStore : public SqlGameStore {
public:
    PostgresGameStore(const std::string& address, std::int64_t now, const GameStoreOptions& options = {});
};

} // namespace SorvaneServer
