/*
 * Carries out the account, session, progress and login-throttling operations of the game store as
 * SQL statements on pooled connections. The address picks the database, and its schema is migrated
 * on the first connection before the pool exists. Every operation then passes a lambda to
 * WithConnection, which may run it a second time after a lost connection, so each states whether a
 * repeat is harmless. Session liveness is judged in the WHERE clauses against the caller's clock,
 * with live_until itself still counting as live. On SQLite, threads saving progress at the same
 * moment hand their saves to one of them, which writes the whole group in one transaction.
 */
#include "tools/sorvane-game-server/store/SqlGameStore.h"

#include <algorithm>

#include "tools/sorvane-game-server/store/PostgresConnection.h"
#include "tools/sorvane-game-server/store/SchemaMigrations.h"
#include "tools/sorvane-game-server/store/SqliteConnection.h"

namespace SorvaneServer {

namespace {

// An exception from connecting or migrating leaves through the store's constructor, so no store
// exists on a database whose schema is not up to date.
std::unique_ptr<SqlConnectionPool> MigratedPool(SqlConnectionPool::Opener open, int maxConnections,
                                                std::int64_t now, std::chrono::milliseconds reconnectHold) {
    // Called before open is moved into the pool below; after the move it could no longer be used
    // here.
    std::unique_ptr<SqlConnection> first = open();
    ApplySchemaMigrations(*first, now);
    return std::make_unique<SqlConnectionPool>(std::move(open), maxConnections, std::move(first),
                                               reconnectHold);
}

} // namespace

// The return type is deduced from the body, so this definition has to stand above its callers.
// Work may run twice and must set its results afresh each time instead of adding to those of the
// first run.
template <typename Work>
auto SqlGameStore::WithConnection(Work&& work, Repeat repeat) {
    try {
        // The lease lives inside the try block, so it is given back before the handler runs. With
        // a pool of one connection, TakeFresh further down could otherwise wait for the very lease
        // this thread still holds.
        auto connection = _pool->Take();
        return work(*connection);
    } catch (const StoreUnavailable& lost) {
        // With OnlyWithoutEffect, a loss that may have come after the commit goes to the caller,
        // who alone can decide what to do about the unknown outcome. Other exception types, such
        // as an SQL error, are not caught here at all.
        if (lost.mayHaveTakenEffect && repeat != Repeat::Safe) throw;
    }
    // Nothing of it took effect (a connection the server had closed, a transaction never
    // committed), or doing it twice is the same as once: again on a fresh connection.
    auto connection = _pool->TakeFresh();
    // Outside the try block: a second loss reaches the caller, so work runs at most twice.
    return work(*connection);
}

// rfind with position 0 only tests the start of the text. The match is case-sensitive, and
// whatever fails it, a misspelt scheme included, is opened as an SQLite path.
bool IsPostgresAddress(std::string_view address) {
    return address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
}

std::unique_ptr<GameStore> OpenGameStore(const std::string& address, std::int64_t now,
                                         const GameStoreOptions& options) {
    if (IsPostgresAddress(address)) return std::make_unique<PostgresGameStore>(address, now, options);
    return std::make_unique<SqliteGameStore>(address, now, options);
}

// SQLite takes one writer at a time; one connection, shared in turn, is all it can use.
SqliteGameStore::SqliteGameStore(const std::string& path, std::int64_t now, const GameStoreOptions& options)
    : SqlGameStore(MigratedPool([path] { return std::make_unique<SqliteConnection>(path); }, 1, now,
                                options.reconnectHold),
                   true) {}

// The opener keeps its own copy of the address because the pool calls it again for later
// connections. Grouped saves stay off: saves can commit side by side on different connections.
PostgresGameStore::PostgresGameStore(const std::string& address, std::int64_t now,
                                     const GameStoreOptions& options)
    : SqlGameStore(MigratedPool([address] { return std::make_unique<PostgresConnection>(address); },
                                options.maxConnections, now, options.reconnectHold)) {}

// Gives the new user number, or nullopt when the login id is taken. Not marked Safe: if a commit
// succeeded but its reply was lost, a second run would meet its own row and report the id as
// taken.
std::optional<std::int64_t> SqlGameStore::AddAccount(const NewAccount& account,
                                                     const std::string& passwordHash, std::int64_t now) {
    return WithConnection([&](SqlConnection& connection) -> std::optional<std::int64_t> {
        SqlTransaction transaction(connection, true);
        const SqlResult inserted = connection.Query(
            "INSERT INTO accounts (login_id, password_hash, name, school, grade, is_guest, created_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (login_id) DO NOTHING RETURNING user_no",
            {account.loginId, passwordHash, account.name, account.school, std::int64_t{account.grade},
             std::int64_t{account.isGuest ? 1 : 0}, now});
        // Committed before the number is returned, so a caller never holds a user number whose row
        // could still be rolled back.
        transaction.Commit();
        if (inserted.Empty()) return std::nullopt;
        return inserted.Int(0, 0);
    });
}

std::optional<AccountInfo> SqlGameStore::FindAccount(std::string_view loginId) {
    return WithConnection(
        [&](SqlConnection& connection) -> std::optional<AccountInfo> {
            const SqlResult found = connection.Query(
                "SELECT user_no, login_id, name, school, grade, is_guest, is_locked, last_grade, last_stage "
                "FROM accounts WHERE login_id = ?1",
                {std::string(loginId)});
            // Only an unknown login id gives nullopt; guests and locked accounts are returned with
            // their flags set.
            if (found.Empty()) return std::nullopt;
            AccountInfo info;
            // Columns are read by position, so a change to the SELECT list has to be matched in
            // the indexes here.
            info.userNo = found.Int(0, 0);
            info.loginId = found.Text(0, 1);
            info.name = found.Text(0, 2);
            info.school = found.Text(0, 3);
            info.grade = static_cast<int>(found.Int(0, 4));
            info.isGuest = found.Int(0, 5) != 0;
            info.isLocked = found.Int(0, 6) != 0;
            info.lastGrade = static_cast<int>(found.Int(0, 7));
            info.lastStage = static_cast<int>(found.Int(0, 8));
            return info;
        },
        Repeat::Safe);
}

std::optional<LoginRecord> SqlGameStore::FindLogin(std::string_view loginId) {
    return WithConnection(
        [&](SqlConnection& connection) -> std::optional<LoginRecord> {
            const SqlResult found = connection.Query(
                "SELECT user_no, password_hash, is_guest, is_locked FROM accounts WHERE login_id = ?1",
                {std::string(loginId)});
            if (found.Empty()) return std::nullopt;
            // Filled by position: the two flags are both bool, so swapping them here or in the
            // SELECT would compile and mix up guests with locked accounts.
            return LoginRecord{found.Int(0, 0), found.Text(0, 1), found.Int(0, 2) != 0, found.Int(0, 3) != 0};
        },
        Repeat::Safe);
}

// An unknown user number updates no row and is not reported.
void SqlGameStore::SetPasswordHash(std::int64_t userNo, const std::string& passwordHash) {
    return WithConnection(
        [&](SqlConnection& connection) -> void {
            SqlTransaction transaction(connection, true);
            connection.Query("UPDATE accounts SET password_hash = ?1 WHERE user_no = ?2",
                             {passwordHash, userNo});
            transaction.Commit();
        },
        Repeat::Safe);
}

// Sessions of the account are left in place. The lock works through the flag, which UseSession
// reports and WriteSaves checks for every save.
bool SqlGameStore::SetLocked(std::string_view loginId, bool locked) {
    return WithConnection(
        [&](SqlConnection& connection) -> bool {
            SqlTransaction transaction(connection, true);
            const SqlResult updated =
                connection.Query("UPDATE accounts SET is_locked = ?1 WHERE login_id = ?2",
                                 {std::int64_t{locked ? 1 : 0}, std::string(loginId)});
            transaction.Commit();
            // Counts the rows matched, not the values changed: locking an account already locked
            // still gives true, and false means there is no such login id. A repeated run
            // therefore gives the same answer.
            return updated.affected > 0;
        },
        Repeat::Safe);
}

// Records come in the order of their row ids, not of cleared_at; a user without progress gets an
// empty list.
std::vector<ProgressRecord> SqlGameStore::ListProgress(std::int64_t userNo) {
    return WithConnection(
        [&](SqlConnection& connection) -> std::vector<ProgressRecord> {
            const SqlResult found = connection.Query(
                "SELECT grade, stage_num, level, cleared_at FROM progress WHERE user_no = ?1 ORDER BY id",
                {userNo});
            std::vector<ProgressRecord> records;
            for (std::size_t row = 0; row < found.rows.size(); ++row)
                records.push_back({static_cast<int>(found.Int(row, 0)), static_cast<int>(found.Int(row, 1)),
                                   static_cast<int>(found.Int(row, 2)), found.Int(row, 3)});
            return records;
        },
        Repeat::Safe);
}

void SqlGameStore::AddSession(const std::string& sessionKey, std::int64_t userNo, std::int64_t now,
                              std::int64_t liveUntil, int maxSessions) {
    return WithConnection([&](SqlConnection& connection) -> void {
        // Not durable: a power cut may lose a new session, which costs the user another login, and
        // in return a login does not wait for the disk.
        SqlTransaction transaction(connection, false);
        // Clears the expired sessions of all users, so they do not take up places in the count
        // below.
        connection.Query("DELETE FROM sessions WHERE live_until < ?1", {now});
        // LIMIT with a large number: SQLite takes no OFFSET without a LIMIT, PostgreSQL no LIMIT -1.
        connection.Query(
            "DELETE FROM sessions WHERE uuid_hash IN (SELECT uuid_hash FROM sessions WHERE user_no = ?1 "
            "ORDER BY last_seen_at DESC, created_at DESC LIMIT 1000000000 OFFSET ?2)",
            {userNo, std::int64_t{std::max(maxSessions - 1, 0)}});
        // Comes after the trimming, which left room for it: with maxSessions 3 the OFFSET is 2,
        // the two sessions last seen stay and this one makes three. With 1 or less the OFFSET is 0
        // and only the new session remains.
        connection.Query("INSERT INTO sessions (uuid_hash, user_no, created_at, last_seen_at, live_until) "
                         "VALUES (?1, ?2, ?3, ?3, ?4)",
                         {sessionKey, userNo, now, liveUntil});
        transaction.Commit();
    });
}

// Only looks: unlike UseSession it also returns an expired session and does not extend its life.
std::optional<SessionInfo> SqlGameStore::FindSession(std::string_view sessionKey) {
    return WithConnection(
        [&](SqlConnection& connection) -> std::optional<SessionInfo> {
            const SqlResult found = connection.Query("SELECT user_no, created_at, last_seen_at, heartbeats, "
                                                     "live_until FROM sessions WHERE uuid_hash = ?1",
                                                     {std::string(sessionKey)});
            if (found.Empty()) return std::nullopt;
            return SessionInfo{found.Int(0, 0), found.Int(0, 1), found.Int(0, 2), found.Int(0, 3),
                               found.Int(0, 4)};
        },
        Repeat::Safe);
}

std::optional<SessionUser> SqlGameStore::UseSession(std::string_view sessionKey, std::int64_t now,
                                                    std::int64_t liveUntil) {
    return WithConnection(
        [&](SqlConnection& connection) -> std::optional<SessionUser> {
            // Check and extension are one statement, so a session cannot expire or be deleted
            // between them. A repeat writes the same now and liveUntil again.
            const SqlResult touched = connection.Query("UPDATE sessions SET last_seen_at = ?2, live_until = "
                                                       "?3 WHERE uuid_hash = ?1 AND live_until >= ?2 "
                                                       "RETURNING user_no",
                                                       {std::string(sessionKey), now, liveUntil});
            if (touched.Empty()) return std::nullopt;
            const SqlResult found = connection.Query("SELECT user_no, is_guest, is_locked, last_grade, "
                                                     "last_stage FROM accounts WHERE user_no = ?1",
                                                     {touched.Int(0, 0)});
            if (found.Empty()) return std::nullopt;
            // A locked account is still returned, with its flag; turning it away is up to the
            // caller.
            return SessionUser{found.Int(0, 0), found.Int(0, 1) != 0, found.Int(0, 2) != 0,
                               static_cast<int>(found.Int(0, 3)), static_cast<int>(found.Int(0, 4))};
        },
        Repeat::Safe);
}

// Not marked Safe, because heartbeats + 1 would count twice if the first run had taken effect.
bool SqlGameStore::Heartbeat(std::string_view sessionKey, std::int64_t userNo, std::int64_t now,
                             std::int64_t liveUntil) {
    return WithConnection([&](SqlConnection& connection) -> bool {
        const SqlResult updated = connection.Query(
            "UPDATE sessions SET last_seen_at = ?3, live_until = ?4, heartbeats = heartbeats + 1 "
            "WHERE uuid_hash = ?1 AND user_no = ?2 AND live_until >= ?3",
            {std::string(sessionKey), userNo, now, liveUntil});
        // The session is unknown, expired or belongs to another user: no play time is counted for
        // it.
        if (updated.affected == 0) return false;
        // Play time: the minutes with a heartbeat, summed per quarter hour. A heartbeat in a minute
        // already counted (a second tablet of the same pupil, or this one tried again) adds nothing.
        connection.Query(
            "INSERT INTO play_quarters (user_no, quarter, minutes, last_minute) SELECT ?1, ?2, 1, ?3 "
            "WHERE EXISTS (SELECT 1 FROM accounts WHERE user_no = ?1 AND is_guest = 0) "
            "ON CONFLICT (user_no, quarter) DO UPDATE SET minutes = play_quarters.minutes + 1, "
            "last_minute = excluded.last_minute WHERE play_quarters.last_minute < excluded.last_minute",
            {userNo, now / 900, now / 60});
        // True also when no play time was added, as for a guest or a minute already counted.
        // Example for the division above, in seconds: now 1800059 is quarter 2000, minute 30000; a
        // heartbeat at 1800060 is minute 30001 of the same quarter and raises minutes to 2.
        return true;
    });
}

bool SqlGameStore::SaveProgress(std::int64_t userNo, const ProgressRecord& record,
                                std::string_view sessionKey, std::int64_t now) {
    // Lives on this thread's stack while another thread may write to it through the pointer queued
    // below, so this method must not return before done is set.
    PendingSave mine{userNo, record, std::string(sessionKey), now};
    if (!_groupSaves) {
        std::vector<PendingSave*> one{&mine};
        WithConnection([&](SqlConnection& connection) { WriteSaves(connection, one); }, Repeat::Safe);
        return mine.saved;
    }
    // One connection writes one transaction at a time, and each durable commit waits for the
    // disk: the saves that arrive meanwhile wait for the next commit and share it.
    std::unique_lock lock(_savesMutex);
    // Queued before looking for a leader: whoever leads next, this thread or another, takes this
    // save along.
    _pendingSaves.push_back(&mine);
    while (!mine.done) {
        // Not done and no leader means this save is still in the queue, since a leader marks its
        // whole batch done before it steps down under the same lock. The loop also covers spurious
        // wake-ups.
        if (_saveLeader) {
            _savesWritten.wait(lock);
            continue;
        }
        _saveLeader = true;
        std::vector<PendingSave*> batch;
        // Takes everything queued so far, this thread's own save included, so a thread leads at
        // most once per call.
        batch.swap(_pendingSaves);
        // Released during the write so that other threads can queue for the next batch;
        // _saveLeader keeps them from starting one meanwhile.
        lock.unlock();
        std::exception_ptr failure;
        try {
            WithConnection([&](SqlConnection& connection) { WriteSaves(connection, batch); }, Repeat::Safe);
        } catch (...) {
            // Kept instead of thrown at once: leaving here would keep _saveLeader set and the
            // other threads waiting forever.
            failure = std::current_exception();
        }
        lock.lock();
        // The batch shares one transaction, so its failure is the failure of every save in it.
        for (PendingSave* save : batch) {
            save->failure = failure;
            save->done = true;
        }
        _saveLeader = false;
        // Wakes all: those in this batch return, and one of those still queued becomes the next
        // leader.
        _savesWritten.notify_all();
    }
    // Checked before saved, which WriteSaves sets ahead of the commit and which means nothing if
    // the commit failed.
    if (mine.failure) std::rethrow_exception(mine.failure);
    return mine.saved;
}

// Runs again from the start when WithConnection repeats it, and sets saved anew for each entry.
void SqlGameStore::WriteSaves(SqlConnection& connection, const std::vector<PendingSave*>& saves) {
    SqlTransaction transaction(connection, true);
    for (PendingSave* save : saves) {
        const ProgressRecord& record = save->record;
        // One UPDATE both moves the last stage and checks that the account is neither guest nor
        // locked and has this live session. A refused save only gets saved = false; the others in
        // the batch go on.
        const SqlResult updated = connection.Query(
            "UPDATE accounts SET last_grade = ?2, last_stage = ?3 "
            "WHERE user_no = ?1 AND is_guest = 0 AND is_locked = 0 AND EXISTS "
            "(SELECT 1 FROM sessions s WHERE s.uuid_hash = ?4 AND s.user_no = accounts.user_no AND "
            "s.live_until >= ?5)",
            {save->userNo, std::int64_t{record.grade}, std::int64_t{record.stageNum}, save->sessionKey,
             save->now});
        // Stays true when the stage was recorded before and the INSERT below adds nothing, so a
        // game sending again gets the same success.
        save->saved = updated.affected > 0;
        if (!save->saved) continue; // nothing written for it
        // The game sends a save again when it saw no reply: the stage is recorded once, at its
        // first time.
        connection.Query(
            "INSERT INTO progress (user_no, grade, stage_num, level, cleared_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (user_no, grade, stage_num, level) DO NOTHING",
            {save->userNo, std::int64_t{record.grade}, std::int64_t{record.stageNum},
             std::int64_t{record.level}, record.clearedAt});
    }
    transaction.Commit();
}

// Gives the count as it stood after the last failure; what has leaked away since is not taken off
// here, only when the next failure is added.
std::optional<LoginFailures> SqlGameStore::FindLoginFailures(std::string_view kind, std::string_view key) {
    return WithConnection(
        [&](SqlConnection& connection) -> std::optional<LoginFailures> {
            const SqlResult found = connection.Query(
                "SELECT failures, last_failure_at FROM login_failures WHERE kind = ?1 AND throttle_key = ?2",
                {std::string(kind), std::string(key)});
            if (found.Empty()) return std::nullopt;
            return LoginFailures{found.Int(0, 0), found.Int(0, 1)};
        },
        Repeat::Safe);
}

// Returns the count including this failure. Not marked Safe, since a repeat would count the
// failure twice.
std::int64_t SqlGameStore::AddLoginFailure(std::string_view kind, std::string_view key, std::int64_t nowMs,
                                           std::int64_t leakEveryMs, std::int64_t forgetBeforeMs) {
    return WithConnection([&](SqlConnection& connection) -> std::int64_t {
        SqlTransaction transaction(connection, false);
        // Applies to all keys. If this key's own row is that old, it goes too and the count starts
        // again at 1.
        connection.Query("DELETE FROM login_failures WHERE last_failure_at < ?1", {forgetBeforeMs});
        // One statement, so failures counted at once by several processes all count.
        const SqlResult counted = connection.Query(
            "INSERT INTO login_failures (kind, throttle_key, failures, last_failure_at) VALUES (?1, ?2, 1, "
            "?3) "
            "ON CONFLICT (kind, throttle_key) DO UPDATE SET "
            "failures = CASE WHEN login_failures.failures - (?3 - login_failures.last_failure_at) / ?4 > 0 "
            "THEN login_failures.failures - (?3 - login_failures.last_failure_at) / ?4 ELSE 0 END + 1, "
            "last_failure_at = CASE WHEN ?3 > login_failures.last_failure_at THEN ?3 "
            "ELSE login_failures.last_failure_at END "
            "RETURNING failures",
            {std::string(kind), std::string(key), nowMs, leakEveryMs});
        transaction.Commit();
        // The leak, with leakEveryMs 10000 (it is a divisor, so not zero): 5 failures and 25000 ms
        // since the last give 5 - 2 + 1 = 4. After 60000 ms, 2 failures would fall below zero, are
        // held at 0 and become 1.
        return counted.Empty() ? 0 : counted.Int(0, 0);
    });
}

// Clearing a key that has no row does nothing, which also makes a repeat harmless.
void SqlGameStore::ClearLoginFailures(std::string_view kind, std::string_view key) {
    return WithConnection(
        [&](SqlConnection& connection) -> void {
            connection.Query("DELETE FROM login_failures WHERE kind = ?1 AND throttle_key = ?2",
                             {std::string(kind), std::string(key)});
        },
        Repeat::Safe);
}

} // namespace SorvaneServer
