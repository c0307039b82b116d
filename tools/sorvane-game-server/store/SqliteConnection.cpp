#include "tools/sorvane-game-server/store/SqliteConnection.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tools/sorvane-game-server/store/SqliteDatabase.h"

namespace SorvaneServer {

namespace {

// Switching a new file to WAL needs the file to itself, and SQLite answers "database is locked"
// at once, without waiting, while another process is doing the same (two servers starting
// together on a new file): try again for a while.
void SwitchToWal(SqliteDatabase& db) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        try {
            db.ExecConstant("PRAGMA journal_mode = WAL");
            return;
        } catch (const std::runtime_error&) {
            const int code = sqlite3_errcode(db.Handle()) & 0xff;
            if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || std::chrono::steady_clock::now() > giveUp)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

} // namespace

// Errors after which this connection cannot write until it is opened again: the file became
// read-only, was replaced or moved, or the disk failed.
bool NeedsReopening(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN;
}

SqliteConnection::SqliteConnection(const std::string& path) : db_(std::make_unique<SqliteDatabase>(path)) {
    // SQLite opens a file it may not write read-only without a word; a server on it would answer
    // every save with 500. Refuse it now, with the reason.
    if (sqlite3_db_readonly(db_->Handle(), "main") == 1)
        throw StoreUnavailable("the database file " + path +
                               " cannot be written (read-only file, folder or file system); the server needs "
                               "to write it");
    SwitchToWal(*db_);
    if (path != ":memory:") {
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0) _file = FileIdentity{path, status.st_dev, status.st_ino};
        SqliteStatement mode = db_->Prepare("PRAGMA journal_mode");
        if (!mode.Step() || mode.ColumnText(0) != "wal")
            throw StoreUnavailable("the database file " + path +
                                   " cannot keep its write-ahead log beside it (is its folder writable?)");
    }
    db_->ExecConstant("PRAGMA foreign_keys = ON");
    // In WAL mode NORMAL syncs at checkpoints only: a crash of the program loses nothing, a power
    // cut may lose the last session touches. Durable transactions switch to FULL for their commit.
    db_->ExecConstant("PRAGMA synchronous = NORMAL");
}

SqliteConnection::~SqliteConnection() = default;

template <typename Work>
auto SqliteConnection::Watched(Work&& work) {
    try {
        return work();
    } catch (const std::runtime_error&) {
        const int code = sqlite3_extended_errcode(db_->Handle());
        if (!NeedsReopening(code)) throw;
        _healthy = false;
        // Nothing was written (SQLite rolls the statement back): the store may try again on a
        // connection opened afresh.
        throw StoreUnavailable(std::string("the database file needs to be opened again: ") +
                                   sqlite3_errstr(code),
                               (code & 0xff) != SQLITE_READONLY);
    }
}

void SqliteConnection::CheckStillTheFile() {
    if (!_file || _inTransaction) return;
    struct stat status {};
    if (::stat(_file->path.c_str(), &status) == 0 && status.st_dev == _file->device &&
        status.st_ino == _file->inode)
        return;
    // Another file now has the name (a backup put back) or none has: what this connection
    // would write could never be read at the path again.
    _healthy = false;
    throw StoreUnavailable("the database file " + _file->path + " was replaced or removed; opening it again",
                           false);
}

SqlResult SqliteConnection::Query(std::string_view sql, const std::vector<SqlValue>& values) {
    CheckStillTheFile();
    return Watched([&] { return RunQuery(sql, values); });
}

SqlResult SqliteConnection::RunQuery(std::string_view sql, const std::vector<SqlValue>& values) {
    // Each statement text is compiled once per connection, as PostgreSQL prepares its own.
    auto found = _statements.find(std::string(sql));
    if (found == _statements.end())
        found = _statements
                    .emplace(std::string(sql),
                             std::make_unique<SqliteStatement>(db_->Prepare(std::string(sql).c_str())))
                    .first;
    SqliteStatement& statement = *found->second;
    struct ResetAfter {
        SqliteStatement& statement;
        ~ResetAfter() { statement.Reset(); }
    } resetAfter{statement};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        if (const auto* number = std::get_if<std::int64_t>(&values[i]))
            statement.Bind(index, *number);
        else
            statement.Bind(index, std::get<std::string>(values[i]));
    }
    SqlResult result;
    while (statement.Step()) {
        std::vector<std::optional<std::string>> row;
        for (int column = 0; column < statement.ColumnCount(); ++column)
            row.push_back(statement.IsNull(column)
                              ? std::nullopt
                              : std::optional<std::string>(statement.ColumnText(column)));
        result.rows.push_back(std::move(row));
    }
    result.affected = db_->Changes();
    return result;
}

void SqliteConnection::Execute(const std::string& sql) {
    Watched([&] { db_->ExecConstant(sql.c_str()); });
}

void SqliteConnection::Begin(bool durable) {
    CheckStillTheFile();
    _durable = durable;
    _inTransaction = true;
    Watched([&] {
        if (durable) db_->ExecConstant("PRAGMA synchronous = FULL");
        db_->ExecConstant("BEGIN IMMEDIATE");
    });
}

void SqliteConnection::Commit() {
    _inTransaction = false;
    Watched([&] { db_->ExecConstant("COMMIT"); });
    if (_durable) db_->ExecConstant("PRAGMA synchronous = NORMAL");
    _durable = false;
}

void SqliteConnection::Rollback() {
    _inTransaction = false;
    db_->ExecConstant("ROLLBACK");
    if (_durable) db_->ExecConstant("PRAGMA synchronous = NORMAL");
    _durable = false;
}

} // namespace SorvaneServer
