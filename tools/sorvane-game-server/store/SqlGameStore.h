// GameStore written once in SQL that SQLite and PostgreSQL both take, over a pool of
// connections. SqliteGameStore and PostgresGameStore only open their connections.
#pragma once

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "tools/sorvane-game-server/store/GameStore.h"
#include "tools/sorvane-game-server/store/SqlConnectionPool.h"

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
    // `groupSaves`: saves waiting at once share one durable commit (a store of one connection,
    // where they would otherwise wait for each other's flush to disk one by one).
    explicit SqlGameStore(std::unique_ptr<SqlConnectionPool> pool, bool groupSaves = false)
        : _pool(std::move(pool)), _groupSaves(groupSaves) {}

private:
    // Safe: doing the work twice leaves the database as doing it once (reads, settings, saves of
    // a stage, which is recorded once).
    enum class Repeat { OnlyWithoutEffect, Safe };
    // Runs `work` on a pooled connection, and once more on a fresh one when the database was lost
    // and the first try had no effect or may be repeated.
    template <typename Work>
    auto WithConnection(Work&& work, Repeat repeat = Repeat::OnlyWithoutEffect);

    struct PendingSave {
        std::int64_t userNo;
        ProgressRecord record;
        std::string sessionKey;
        std::int64_t now;
        bool saved = false;
        bool done = false;
        std::exception_ptr failure;
    };
    // Writes `saves` in one durable transaction, each only with its live login.
    static void WriteSaves(SqlConnection& connection, const std::vector<PendingSave*>& saves);

    std::unique_ptr<SqlConnectionPool> _pool;
    bool _groupSaves;
    std::mutex _savesMutex;
    std::condition_variable _savesWritten;
    std::vector<PendingSave*> _pendingSaves;
    bool _saveLeader = false; // a thread is writing a group of saves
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
