#include "tools/sorvane-game-server/store/SqliteStatement.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace SorvaneServer {

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : _db(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK) Fail("prepare");
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(_stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept : _db(other._db), _stmt(other._stmt) {
    other._stmt = nullptr;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(_stmt, index, value) != SQLITE_OK) Fail("bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    if (sqlite3_bind_text64(_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK)
        Fail("bind");
    return *this;
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail("step");
}

void SqliteStatement::Run() {
    while (Step()) {
    }
}

int SqliteStatement::ColumnCount() const {
    return sqlite3_column_count(_stmt);
}

bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(_stmt, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::ColumnInt64(int column) const {
    return sqlite3_column_int64(_stmt, column);
}

std::string SqliteStatement::ColumnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(_stmt, column)));
}

void SqliteStatement::Fail(const char* what) const {
    throw std::runtime_error(std::string("database error (") + what + "): " + sqlite3_errmsg(_db));
}

void SqliteStatement::Reset() {
    sqlite3_reset(_stmt);
    sqlite3_clear_bindings(_stmt);
}

} // namespace SorvaneServer
