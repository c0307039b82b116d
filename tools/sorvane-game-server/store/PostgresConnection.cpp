/*
 * Runs the store's statements on one libpq connection. Query rewrites the placeholders, prepares
 * each distinct SQL text once and sends its values as text; Execute sends constant SQL as it
 * stands. Both first check that the server has not hung up and pass failures to Fail, which uses
 * the flags kept by Begin, Commit and Rollback to tell whether lost work may have taken effect.
 */
#include "tools/sorvane-game-server/store/PostgresConnection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cctype>
#include <memory>

namespace SorvaneServer {

namespace {

// The key of the advisory lock that serialises schema migrations across processes.
constexpr const char* kMigrationLockKey = "7311042";

using ResultHandle = std::unique_ptr<PGresult, decltype(&PQclear)>;

// libpq's messages end in a newline and may span lines: "a\nb\n" becomes "a b", and null becomes
// empty text.
std::string OneLine(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

} // namespace

PostgresConnection::PostgresConnection(const std::string& address) {
    const char* keys[] = {"dbname", "connect_timeout", "application_name", "client_encoding", nullptr};
    const char* values[] = {address.c_str(), "5", "sorvane-game-server", "UTF8", nullptr};
    // The final 1 lets libpq read dbname as a whole address; the keys after it win over the same
    // settings inside that address.
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const std::string reason = conn_ ? OneLine(PQerrorMessage(conn_)) : "out of memory";
        PQfinish(conn_);
        conn_ = nullptr;
        throw StoreUnavailable("cannot connect to the PostgreSQL database: " + reason);
    }
    // Notices ("already exists, skipping") are not worth a line on standard error.
    Execute("SET synchronous_commit = off; SET client_min_messages = warning");
}

PostgresConnection::~PostgresConnection() {
    PQfinish(conn_);
}

// Turns ?1 into $1 and ?12 into $12; a ? with no digit after it stays. Quotes are not looked at,
// so ?1 inside a literal changes too.
std::string PostgresConnection::NumberedPlaceholders(std::string_view sql) {
    std::string out;
    out.reserve(sql.size());
    for (std::size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] == '?' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1])))
            out += '$';
        else
            out += sql[i];
    }
    return out;
}

bool PostgresConnection::StillConnected() {
    if (!healthy_) return false;
    // An idle connection has nothing to read unless the server said something on its own, which
    // is its goodbye when it shuts down or ends this backend.
    pollfd readable{PQsocket(conn_), POLLIN, 0};
    // Readable bytes alone prove nothing, as they may be a notice, so they are read, and only a
    // failed read or a bad status marks the connection unhealthy.
    if (::poll(&readable, 1, 0) > 0 && (!PQconsumeInput(conn_) || PQstatus(conn_) != CONNECTION_OK)) {
        healthy_ = false;
        return false;
    }
    return PQstatus(conn_) == CONNECTION_OK;
}

// Always throws: std::runtime_error while the connection stands, StoreUnavailable once it is lost.
// A loss during an INSERT inside a transaction gives mayHaveTakenEffect false; a loss without an
// answer during COMMIT gives true.
void PostgresConnection::Fail(const std::string& what, const pg_result* result) {
    const std::string reason = OneLine(PQerrorMessage(conn_));
    if (PQstatus(conn_) != CONNECTION_OK) {
        healthy_ = false;
        // The server's own error for the statement (it was ending this backend) means the
        // statement, and its transaction, did not commit; so does a loss inside a transaction
        // whose COMMIT never went out. Only a silent loss after a lone statement or a COMMIT
        // leaves it unknown.
        const bool serverRefused = result && PQresultErrorField(result, PG_DIAG_SQLSTATE) != nullptr;
        throw StoreUnavailable("the PostgreSQL connection was lost (" + what + "): " + reason,
                               !serverRefused && (!inTransaction_ || committing_));
    }
    throw std::runtime_error("database error (" + what + "): " + reason);
}

// A name is kept only after the server accepted the statement, so a failed prepare can be tried
// again under the same number. Prepared statements belong to the server session, so the names work
// on this connection only.
const std::string& PostgresConnection::Prepared(std::string_view sql, int valueCount) {
    const std::string key(sql);
    if (auto found = prepared_.find(key); found != prepared_.end()) return found->second;
    const std::string name = "sorvane_" + std::to_string(prepared_.size() + 1);
    ResultHandle result(
        PQprepare(conn_, name.c_str(), NumberedPlaceholders(sql).c_str(), valueCount, nullptr), &PQclear);
    if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) Fail("prepare", result.get());
    return prepared_.emplace(key, name).first->second;
}

SqlResult PostgresConnection::Query(std::string_view sql, const std::vector<SqlValue>& values) {
    if (!StillConnected())
        throw StoreUnavailable("the PostgreSQL connection was closed by the server", false);
    const std::string& statement = Prepared(sql, static_cast<int>(values.size()));
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const SqlValue& value : values)
        texts.push_back(std::holds_alternative<std::int64_t>(value)
                            ? std::to_string(std::get<std::int64_t>(value))
                            : std::get<std::string>(value));
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    for (const std::string& t : texts) {
        pointers.push_back(t.c_str());
        lengths.push_back(static_cast<int>(t.size()));
    }
    // Null formats make every parameter text, for which libpq ignores the lengths. The pointers
    // lead into texts, which must stay unchanged until this returns.
    ResultHandle result(PQexecPrepared(conn_, statement.c_str(), static_cast<int>(texts.size()),
                                       pointers.data(), lengths.data(), nullptr, 0),
                        &PQclear);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) Fail("query", result.get());
    SqlResult out;
    const int rows = PQntuples(result.get());
    const int columns = PQnfields(result.get());
    for (int r = 0; r < rows; ++r) {
        std::vector<std::optional<std::string>> row;
        // PQgetvalue gives empty text for NULL too, so NULL is asked for separately.
        for (int c = 0; c < columns; ++c)
            row.push_back(PQgetisnull(result.get(), r, c)
                              ? std::nullopt
                              : std::optional<std::string>(
                                    std::string(PQgetvalue(result.get(), r, c),
                                                static_cast<std::size_t>(PQgetlength(result.get(), r, c)))));
        out.rows.push_back(std::move(row));
    }
    // "3" after an UPDATE of three rows; empty for commands without a count, which gives 0.
    const char* affected = PQcmdTuples(result.get());
    out.affected = affected && *affected ? std::stoll(affected) : 0;
    return out;
}

// PQexec takes several statements in one string, which a prepared statement cannot, so scripts and
// Begin's pair go through here.
void PostgresConnection::Execute(const std::string& sql) {
    if (!StillConnected())
        throw StoreUnavailable("the PostgreSQL connection was closed by the server", false);
    ResultHandle result(PQexec(conn_, sql.c_str()), &PQclear);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) Fail("statement", result.get());
}

void PostgresConnection::Begin(bool durable) {
    // Set before BEGIN goes out, so a loss on the way counts as nothing done. SET LOCAL overrides
    // the session's synchronous_commit = off until this transaction ends.
    inTransaction_ = true;
    committing_ = false;
    Execute(durable ? "BEGIN; SET LOCAL synchronous_commit = on" : "BEGIN");
}

void PostgresConnection::Commit() {
    // Raised first, so a silent loss during COMMIT is reported as possibly committed.
    committing_ = true;
    Execute("COMMIT");
    inTransaction_ = committing_ = false;
}

void PostgresConnection::Rollback() {
    // Cleared first, so they are reset even when ROLLBACK throws.
    inTransaction_ = committing_ = false;
    Execute("ROLLBACK");
}

void PostgresConnection::LockForMigration() {
    // The server frees this lock when the transaction ends, so no unlock is needed.
    Execute(std::string("SELECT pg_advisory_xact_lock(") + kMigrationLockKey + ")");
}

} // namespace SorvaneServer
