// SqlConnection over one SQLite database file (WAL journal, so the account commands work while
// a server runs on the file).
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "tools/sorvane-game-server/store/SqlConnection.h"

namespace SorvaneServer {

class SqliteDatabase;
class SqliteStatement;

class SqliteConnection : public SqlConnection {
public:
    // ":memory:" gives a private in-memory database. A new file is made readable by its owner
    // only. Throws StoreUnavailable when the file cannot be written, std::runtime_error naming
    // the path for any other failure.
    explicit SqliteConnection(const std::string& path);
    ~SqliteConnection() override;

    SqlResult Query(std::string_view sql, const std::vector<SqlValue>& values = {}) override;
    void Execute(const std::string& sql) override;
    void Begin(bool durable) override;
    void Commit() override;
    void Rollback() override;
    void LockForMigration() override {} // BEGIN IMMEDIATE already holds the file's write lock
    const char* SerialKeyType() const override { return "INTEGER PRIMARY KEY AUTOINCREMENT"; }
    // False after an error that only opening the file again can cure (it became read-only or
    // was replaced); the pool then opens a new connection.
    bool Healthy() const override { return _healthy; }

private:
    // Runs `work`, turning an error that needs the file opened again into StoreUnavailable.
    template <typename Work>
    auto Watched(Work&& work);
    SqlResult RunQuery(std::string_view sql, const std::vector<SqlValue>& values);
    // Outside a transaction: throws StoreUnavailable when the path names another file now.
    void CheckStillTheFile();

    struct FileIdentity {
        std::string path;
        dev_t device;
        ino_t inode;
    };
    std::optional<FileIdentity> _file; // none for an in-memory database
    bool _inTransaction = false;
    std::unique_ptr<SqliteDatabase> db_;
    // Compiled statements by their text; declared after db_, so they are finalised before it closes.
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> _statements;
    bool _durable = false;
    bool _healthy = true;
};

} // namespace SorvaneServer
