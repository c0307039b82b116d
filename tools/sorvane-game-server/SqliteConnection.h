// SqlConnection over one SQLite database file (WAL journal, so the account commands work while
// a server runs on the file).
#pragma once

#include <memory>
#include <string>

#include "tools/sorvane-game-server/SqlConnection.h"

namespace SorvaneServer {

class SqliteDatabase;

class SqliteConnection : public SqlConnection {
public:
    // ":memory:" gives a private in-memory database. Throws std::runtime_error naming the path.
    explicit SqliteConnection(const std::string& path);
    ~SqliteConnection() override;

    SqlResult Query(std::string_view sql, const std::vector<SqlValue>& values = {}) override;
    void Execute(const std::string& sql) override;
    void Begin(bool durable) override;
    void Commit() override;
    void Rollback() override;
    void LockForMigration() override {} // BEGIN IMMEDIATE already holds the file's write lock
    const char* SerialKeyType() const override { return "INTEGER PRIMARY KEY AUTOINCREMENT"; }
    bool Healthy() const override { return true; }

private:
    std::unique_ptr<SqliteDatabase> _db;
    bool _durable = false;
};

} // namespace SorvaneServer
