// One connection to the game server's database, SQLite or PostgreSQL, as the store sees it:
// statements written once with ?1, ?2... placeholders and bound values (never request text in
// SQL), rows read as text or whole numbers, and the few places where the two databases differ.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace SorvaneServer {

using SqlValue = std::variant<std::int64_t, std::string>;

// The database could not be reached or broke off; the connection is re-established before its
// next use. `mayHaveTakenEffect` is false when what failed cannot have changed anything (the
// connection was found dead before the statement went out, or the transaction it was part of was
// never committed): the store then tries it once more on a fresh connection.
struct StoreUnavailable : std::runtime_error {
    explicit StoreUnavailable(const std::string& what, bool mayHaveTakenEffect = true)
        : std::runtime_error(what), mayHaveTakenEffect(mayHaveTakenEffect) {}
    bool mayHaveTakenEffect;
};

struct SqlResult {
    std::vector<std::vector<std::optional<std::string>>> rows;
    std::int64_t affected = 0;

    bool Empty() const { return rows.empty(); }
    std::int64_t Int(std::size_t row, std::size_t column) const;
    std::string Text(std::size_t row, std::size_t column) const;
};

class SqlConnection {
public:
    virtual ~SqlConnection() = default;

    // One statement with ?N placeholders bound to `values` (1-based). Throws StoreUnavailable
    // when the connection is lost, std::runtime_error for any other failure.
    virtual SqlResult Query(std::string_view sql, const std::vector<SqlValue>& values = {}) = 0;
    // Constant SQL without values (schema, transaction control); may hold several statements.
    virtual void Execute(const std::string& sql) = 0;

    // Starts a write transaction. `durable`: its commit must survive a power cut; others (session
    // touches and heartbeats) may be flushed a moment later.
    virtual void Begin(bool durable) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Inside a transaction: waits until no other process is migrating the schema.
    virtual void LockForMigration() = 0;
    // The column type of a generated whole-number key.
    virtual const char* SerialKeyType() const = 0;
    // False once the connection broke; the pool then opens it again.
    virtual bool Healthy() const = 0;
    // Looks, without waiting, whether the database has closed this idle connection (a restart);
    // false then, and the connection is no longer Healthy().
    virtual bool StillConnected() { return Healthy(); }
};

// A write transaction on one connection: Commit() ends it, leaving the scope without it rolls back.
class SqlTransaction {
public:
    SqlTransaction(SqlConnection& connection, bool durable) : connection_(connection) {
        connection_.Begin(durable);
    }
    ~SqlTransaction() {
        if (_done) return;
        try {
            connection_.Rollback();
        } catch (...) {
            // The failure that brought us here is the one worth reporting.
        }
    }
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    void Commit() {
        connection_.Commit();
        _done = true;
    }

private:
    SqlConnection& connection_;
    bool _done = false;
};

} // namespace SorvaneServer
