#include "tools/sorvane-game-server/store/SchemaMigrations.h"

#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/sorvane-game-server/store/SqlConnection.h"

namespace SorvaneServer {

namespace {

struct Migration {
    int version;
    // Plain SQL both databases take; {{serial}} is the generated key column of each.
    const char* sql;
};

// Never edit a migration that has shipped: add the next one.
constexpr Migration kMigrations[] = {
    // The first schema. IF NOT EXISTS, because files made before migrations were recorded hold
    // exactly these tables already.
    {1, R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    user_no       {{serial}},
    login_id      TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    name          TEXT NOT NULL DEFAULT '',
    school        TEXT NOT NULL DEFAULT '',
    grade         INTEGER NOT NULL DEFAULT 0,
    is_guest      INTEGER NOT NULL DEFAULT 0,
    is_locked     INTEGER NOT NULL DEFAULT 0,
    last_grade    INTEGER NOT NULL DEFAULT 0,
    last_stage    INTEGER NOT NULL DEFAULT 0,
    created_at    BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
    uuid         TEXT PRIMARY KEY,
    user_no      BIGINT NOT NULL REFERENCES accounts(user_no),
    created_at   BIGINT NOT NULL,
    last_seen_at BIGINT NOT NULL,
    heartbeats   BIGINT NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS progress (
    id         {{serial}},
    user_no    BIGINT NOT NULL REFERENCES accounts(user_no),
    grade      INTEGER NOT NULL,
    stage_num  INTEGER NOT NULL,
    level      INTEGER NOT NULL,
    cleared_at BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS progress_by_user ON progress(user_no, id);
)sql"},
    // A save needs a live login of its user: found by user and last activity.
    {2, "CREATE INDEX IF NOT EXISTS sessions_by_user ON sessions(user_no, last_seen_at);"},
    // Failed logins per account and per client address (LoginThrottle), shared by every process.
    {3, R"sql(
CREATE TABLE login_failures (
    kind            TEXT NOT NULL,
    throttle_key    TEXT NOT NULL,
    failures        BIGINT NOT NULL,
    last_failure_at BIGINT NOT NULL,
    PRIMARY KEY (kind, throttle_key)
);
CREATE INDEX login_failures_by_age ON login_failures(last_failure_at);
)sql"},
    // Sessions are kept by a hash of their uuid and end at a time of their own (a heartbeat gives
    // a short one). Sessions kept in clear cannot be carried over: their pupils log in again.
    {4, R"sql(
DELETE FROM sessions;
ALTER TABLE sessions RENAME COLUMN uuid TO uuid_hash;
ALTER TABLE sessions ADD COLUMN live_until BIGINT NOT NULL DEFAULT 0;
CREATE INDEX sessions_by_end ON sessions(live_until);
)sql"},
    // A cleared stage is recorded once, however often its save arrives; the first time stays.
    {5, R"sql(
DELETE FROM progress WHERE id NOT IN
    (SELECT MIN(id) FROM progress GROUP BY user_no, grade, stage_num, level);
CREATE UNIQUE INDEX progress_once ON progress(user_no, grade, stage_num, level);
)sql"},
    // The teacher's page: teachers and their classes (a pupil's account may belong to one), the
    // minutes with a heartbeat per quarter hour (play time; a quarter hour because every time
    // zone's week starts on one), teacher sessions by the hash
    // of their id, and the record of every change a teacher made. Numbered from 20: 3..19 are
    // kept for the server's hardening.
    {20, R"sql(
CREATE TABLE teachers (
    teacher_no    {{serial}},
    login_id      TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    name          TEXT NOT NULL DEFAULT '',
    created_at    BIGINT NOT NULL
);
CREATE TABLE classes (
    class_id    {{serial}},
    teacher_no  BIGINT NOT NULL REFERENCES teachers(teacher_no),
    name        TEXT NOT NULL,
    school_year INTEGER NOT NULL,
    created_at  BIGINT NOT NULL
);
CREATE INDEX classes_by_teacher ON classes(teacher_no, class_id);
ALTER TABLE accounts ADD COLUMN class_id BIGINT REFERENCES classes(class_id);
CREATE INDEX accounts_by_class ON accounts(class_id, login_id);
CREATE TABLE play_quarters (
    user_no     BIGINT NOT NULL REFERENCES accounts(user_no),
    quarter     BIGINT NOT NULL,
    minutes     BIGINT NOT NULL,
    last_minute BIGINT NOT NULL,
    PRIMARY KEY (user_no, quarter)
);
CREATE TABLE teacher_sessions (
    id_hash      TEXT PRIMARY KEY,
    teacher_no   BIGINT NOT NULL REFERENCES teachers(teacher_no),
    csrf_key     TEXT NOT NULL,
    created_at   BIGINT NOT NULL,
    last_seen_at BIGINT NOT NULL
);
CREATE INDEX teacher_sessions_by_age ON teacher_sessions(last_seen_at);
CREATE TABLE audit_log (
    id         {{serial}},
    teacher_no BIGINT NOT NULL REFERENCES teachers(teacher_no),
    action     TEXT NOT NULL,
    detail     TEXT NOT NULL DEFAULT '',
    client     TEXT NOT NULL DEFAULT '',
    at         BIGINT NOT NULL
);
CREATE INDEX audit_log_by_teacher ON audit_log(teacher_no, id);
)sql"},
};

std::string WithSerial(std::string sql, std::string_view serial) {
    static constexpr std::string_view kMark = "{{serial}}";
    for (std::size_t at = sql.find(kMark); at != std::string::npos; at = sql.find(kMark, at))
        sql.replace(at, kMark.size(), serial);
    return sql;
}

} // namespace

int LatestSchemaVersion() {
    return std::end(kMigrations)[-1].version;
}

std::vector<int> KnownSchemaVersions() {
    std::vector<int> versions;
    for (const Migration& migration : kMigrations)
        versions.push_back(migration.version);
    return versions;
}

int ApplySchemaMigrations(SqlConnection& connection, long long now) {
    SqlTransaction transaction(connection, true);
    connection.LockForMigration();
    connection.Execute("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
                       "applied_at BIGINT NOT NULL)");
    // Each migration is looked up by its own number: migrations written on separate branches
    // take numbers from separate ranges, so a database may hold a later one without an earlier.
    const SqlResult found = connection.Query("SELECT version FROM schema_migrations");
    std::set<std::int64_t> applied;
    for (std::size_t row = 0; row < found.rows.size(); ++row)
        applied.insert(found.Int(row, 0));
    if (!applied.empty() && *applied.rbegin() > LatestSchemaVersion())
        throw std::runtime_error("the database was made by a newer sorvane-game-server (schema " +
                                 std::to_string(*applied.rbegin()) + ", this program knows " +
                                 std::to_string(LatestSchemaVersion()) + ")");
    int ran = 0;
    for (const Migration& migration : kMigrations) {
        if (applied.count(migration.version)) continue;
        connection.Execute(WithSerial(migration.sql, connection.SerialKeyType()));
        connection.Query("INSERT INTO schema_migrations (version, applied_at) VALUES (?1, ?2)",
                         {std::int64_t{migration.version}, std::int64_t{now}});
        ++ran;
    }
    transaction.Commit();
    return ran;
}

} // namespace SorvaneServer
