#include "tools/sorvane-game-server/SqliteConnection.h"

#include <sqlite3.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tools/sorvane-game-server/SqliteDatabase.h"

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
            if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || std::chrono::steady_clock::now() > giveUp) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

} // namespace

SqliteConnection::SqliteConnection(const std::string& path) : _db(std::make_unique<SqliteDatabase>(path)) {
    SwitchToWal(*_db);
    _db->ExecConstant("PRAGMA foreign_keys = ON");
    // In WAL mode NORMAL syncs at checkpoints only: a crash of the program loses nothing, a power
    // cut may lose the last session touches. Durable transactions switch to FULL for their commit.
    _db->ExecConstant("PRAGMA synchronous = NORMAL");
}

SqliteConnection::~SqliteConnection() = default;

SqlResult SqliteConnection::Query(std::string_view sql, const std::vector<SqlValue>& values) {
    SqliteStatement statement = _db->Prepare(std::string(sql).c_str());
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
            row.push_back(statement.IsNull(column) ? std::nullopt
                                                   : std::optional<std::string>(statement.ColumnText(column)));
        result.rows.push_back(std::move(row));
    }
    result.affected = _db->Changes();
    return result;
}

void SqliteConnection::Execute(const std::string& sql) {
    _db->ExecConstant(sql.c_str());
}

void SqliteConnection::Begin(bool durable) {
    _durable = durable;
    if (durable) _db->ExecConstant("PRAGMA synchronous = FULL");
    _db->ExecConstant("BEGIN IMMEDIATE");
}

void SqliteConnection::Commit() {
    _db->ExecConstant("COMMIT");
    if (_durable) _db->ExecConstant("PRAGMA synchronous = NORMAL");
    _durable = false;
}

void SqliteConnection::Rollback() {
    _db->ExecConstant("ROLLBACK");
    if (_durable) _db->ExecConstant("PRAGMA synchronous = NORMAL");
    _durable = false;
}

} // namespace SorvaneServer
