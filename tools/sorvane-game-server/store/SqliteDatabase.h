// One SQLite connection for the reference game server; every statement goes through prepared
// statements with bound values, so no text from a request ever becomes part of SQL.
#pragma once

#include <string>

#include "tools/sorvane-game-server/store/SqliteStatement.h"

struct sqlite3;

namespace SorvaneServer {

class SqliteDatabase {
public:
    // Opens (creating when missing) the database at `path`; ":memory:" gives a private in-memory
    // database. Throws std::runtime_error naming the path when it cannot be opened.
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs constant SQL text (schema, pragmas, transaction control); never request text.
    void ExecConstant(const char* sql);
    SqliteStatement Prepare(const char* sql);
    std::int64_t LastInsertRowId() const;
    int Changes() const;

    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

} // namespace SorvaneServer
