// A prepared SQLite statement with positional parameters (1-based, as SQLite counts them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace SorvaneServer {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, std::string_view text);

    // Advances to the next row: true while a row is available, false when done. Throws
    // std::runtime_error with SQLite's message on failure (for example a broken constraint).
    bool Step();
    // Runs a statement that returns no rows.
    void Run();
    // Makes the statement ready to run again with new values.
    void Reset();

    int ColumnCount() const;
    bool IsNull(int column) const;
    std::int64_t ColumnInt64(int column) const;
    std::string ColumnText(int column) const;

private:
    [[noreturn]] void Fail(const char* what) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace SorvaneServer
