/*
 * Wraps one compiled SQL statement: the constructor compiles it, Bind fills its numbered
 * parameters, Step or Run executes it, the Column methods read the current row and Reset readies
 * it for another run. A failed prepare, bind or step ends in Fail, which throws the connection's
 * latest error message.
 */
#include "tools/sorvane-game-server/store/SqliteStatement.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace SorvaneServer {

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail("prepare");
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    // Finalising a null handle does nothing, so only the new owner finalises the statement.
    other.stmt_ = nullptr;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail("bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may die after this call.
    if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK)
        Fail("bind");
    return *this;
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail("step");
}

void SqliteStatement::Run() {
    while (Step()) {
    }
}

int SqliteStatement::ColumnCount() const {
    return sqlite3_column_count(stmt_);
}

bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::ColumnInt64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string SqliteStatement::ColumnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!text) return {};
    // The size is asked after the text, because converting to UTF-8 can change it.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

void SqliteStatement::Fail(const char* what) const {
    throw std::runtime_error(std::string("database error (") + what + "): " + sqlite3_errmsg(db_));
}

void SqliteStatement::Reset() {
    sqlite3_reset(stmt_);
    // A reset alone keeps the old bound values; cleared parameters read as NULL.
    sqlite3_clear_bindings(stmt_);
}

} // namespace SorvaneServer
