#include "tools/sorvane-game-server/store/SqliteDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace SorvaneServer {

SqliteDatabase::SqliteDatabase(const std::string& path) {
    // Accounts and sessions are nobody else's business: a new file is the owner's alone, and
    // SQLite gives its journal files the same permissions.
    if (path != ":memory:" && path.rfind("file:", 0) != 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open database " + path + ": " + message);
    }
    // A second process (add-account while serving) waits for the lock instead of failing.
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_extended_result_codes(db_, 1);
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close(db_);
}

void SqliteDatabase::ExecConstant(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw std::runtime_error("database error: " + message);
    }
}

SqliteStatement SqliteDatabase::Prepare(const char* sql) {
    return SqliteStatement(db_, sql);
}

std::int64_t SqliteDatabase::LastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

int SqliteDatabase::Changes() const {
    return sqlite3_changes(db_);
}

} // namespace SorvaneServer
