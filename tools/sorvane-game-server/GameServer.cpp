/*
 * Keeps accounts, login sessions and cleared stages in one SQLite database and answers the game's
 * requests from it. Login checks a password and creates a session row under a new uuid; UserInfo
 * and GameOver look that row up and renew its last_seen_at, and SaveProgress takes a save only
 * while the pupil has a fresh row. The account methods report bad input by throwing, whereas the
 * request methods return GameReply failures. All of them share one connection, so each takes
 * _mutex around its queries; CreateSchema does not, because it runs only in the constructor.
 */
#include "tools/sorvane-game-server/GameServer.h"

#include <chrono>
#include <stdexcept>

#include "tools/sorvane-game-server/GameSecrets.h"
#include "tools/sorvane-game-server/GameTexts.h"
#include "tools/sorvane-game-server/SqliteDatabase.h"
#include "tools/sorvane-game-server/SqliteTransaction.h"
#include "tools/sorvane-game-server/TextRules.h"

namespace SorvaneServer {

namespace {

constexpr int kSchemaVersion = 1;
// These limits count bytes, not characters: an ID of three-byte UTF-8 characters can hold 21 of
// them (63 bytes). The error messages below repeat the numbers as text.
constexpr std::size_t kMaxLoginIdBytes = 64;
constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr std::size_t kMaxProfileBytes = 200;

// Runs on every start, so each statement has to be harmless when its table or index exists.
// AUTOINCREMENT numbers start at 1, which lets Login use 0 for "no such account". UNIQUE on
// login_id is what finally stops two accounts with one ID. progress gains a row per save, while
// last_grade and last_stage in accounts repeat the newest one. The indexes serve ListProgress and
// the live-login check in SaveProgress.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    user_no       INTEGER PRIMARY KEY AUTOINCREMENT,
    login_id      TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    name          TEXT NOT NULL DEFAULT '',
    school        TEXT NOT NULL DEFAULT '',
    grade         INTEGER NOT NULL DEFAULT 0,
    is_guest      INTEGER NOT NULL DEFAULT 0,
    is_locked     INTEGER NOT NULL DEFAULT 0,
    last_grade    INTEGER NOT NULL DEFAULT 0,
    last_stage    INTEGER NOT NULL DEFAULT 0,
    created_at    INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
    uuid         TEXT PRIMARY KEY,
    user_no      INTEGER NOT NULL REFERENCES accounts(user_no),
    created_at   INTEGER NOT NULL,
    last_seen_at INTEGER NOT NULL,
    heartbeats   INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS progress (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    user_no    INTEGER NOT NULL REFERENCES accounts(user_no),
    grade      INTEGER NOT NULL,
    stage_num  INTEGER NOT NULL,
    level      INTEGER NOT NULL,
    cleared_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS progress_by_user ON progress(user_no, id);
CREATE INDEX IF NOT EXISTS sessions_by_user ON sessions(user_no, last_seen_at);
)sql";

// Throws on the first rule broken. The length is tested before the text is scanned, so an
// oversized ID is refused without reading all of it.
void CheckLoginId(const std::string& loginId) {
    if (loginId.empty()) throw std::invalid_argument("the account ID is empty");
    if (loginId.size() > kMaxLoginIdBytes)
        throw std::invalid_argument("the account ID is longer than 64 bytes");
    if (!TextRules::IsValidUtf8(loginId)) throw std::invalid_argument("the account ID is not UTF-8 text");
    if (TextRules::HasControlCharacter(loginId) || loginId.find(' ') != std::string::npos)
        throw std::invalid_argument("the account ID holds spaces or control characters");
}

// Only the length matters here: the password is hashed and never handled as text, so it need not
// be UTF-8.
void CheckPassword(const std::string& password) {
    if (password.empty()) throw std::invalid_argument("the password is empty");
    if (password.size() > kMaxPasswordBytes)
        throw std::invalid_argument("the password is longer than 1024 bytes");
}

// An empty text passes, since name and school are optional. The three rules share one message, in
// which "what" names the field, as in "the school must be ...".
void CheckProfileText(const std::string& text, const char* what) {
    if (text.size() > kMaxProfileBytes || !TextRules::IsValidUtf8(text) ||
        TextRules::HasControlCharacter(text))
        throw std::invalid_argument(std::string("the ") + what +
                                    " must be UTF-8 text of at most 200 bytes without control characters");
}

} // namespace

GameServer::GameServer(const std::string& databasePath, GameServerSettings settings)
    : _settings(std::move(settings)), _db(std::make_unique<SqliteDatabase>(databasePath)) {
    // Comes first so that GameSecrets is ready before any method can hash a password or make a
    // uuid.
    GameSecrets::Initialise();
    CreateSchema();
}

// Defined here, where SqliteDatabase is a complete type, because the unique_ptr has to be able to
// delete it.
GameServer::~GameServer() = default;

void GameServer::CreateSchema() {
    // WAL lets list-progress and add-account read and write while a server runs on the file.
    _db->ExecConstant("PRAGMA journal_mode = WAL");
    // SQLite keeps this setting per connection, not in the file, so it has to be given on every
    // start for the REFERENCES clauses to be enforced.
    _db->ExecConstant("PRAGMA foreign_keys = ON");
    // A new database reports 0 here, which passes the check below and gets the full schema.
    auto version = _db->Prepare("PRAGMA user_version");
    version.Step();
    const std::int64_t found = version.ColumnInt64(0);
    if (found > kSchemaVersion)
        throw std::runtime_error("the database was made by a newer sorvane-game-server (schema " +
                                 std::to_string(found) + ")");
    // Tables and version number are committed together, so a file cannot carry the version without
    // its tables.
    SqliteTransaction transaction(*_db);
    _db->ExecConstant(kSchema);
    _db->ExecConstant("PRAGMA user_version = 1");
    transaction.Commit();
}

// Gives whole seconds since the Unix epoch. A clock in the settings replaces the system clock
// everywhere in this class, so time stamps and expiry checks stay on the same time line.
std::int64_t GameServer::Now() const {
    if (_settings.clock) return _settings.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The limit itself still counts as live: with 1800 idle seconds, a session last seen 1800 seconds
// ago is valid and one of 1801 seconds is expired. SaveProgress states the same rule in SQL, so a
// change here belongs there too.
bool GameServer::IsExpired(std::int64_t lastSeenAt) const {
    return Now() - lastSeenAt > _settings.sessionIdleSeconds;
}

// Validates, looks for a duplicate, hashes, then inserts, and returns the new user number. Bad
// input and a taken ID both end in std::invalid_argument; other database errors pass through
// unchanged.
std::int64_t GameServer::AddAccount(const NewAccount& account) {
    CheckLoginId(account.loginId);
    CheckPassword(account.password);
    CheckProfileText(account.name, "name");
    CheckProfileText(account.school, "school");
    // Grade 0 is let through and means that none was given; the guest account is created with it.
    if (account.grade < 0 || account.grade > MaxGrade)
        throw std::invalid_argument("the grade must be 1 to 6");
    if (FindAccount(account.loginId)) throw std::invalid_argument("an account with this ID already exists");

    // Hashed before the mutex is taken, so other threads can use the database meanwhile.
    const std::string hash = GameSecrets::HashPassword(account.password);
    try {
        std::lock_guard lock(_mutex);
        auto insert = _db->Prepare("INSERT INTO accounts (login_id, password_hash, name, school, grade, "
                                   "is_guest, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        insert.Bind(1, account.loginId)
            .Bind(2, hash)
            .Bind(3, account.name)
            .Bind(4, account.school)
            .Bind(5, account.grade)
            .Bind(6, account.isGuest ? 1 : 0)
            .Bind(7, Now())
            .Run();
        // The connection remembers only its latest insert, so the number has to be read under the
        // same lock as the insert.
        return _db->LastInsertRowId();
    } catch (const std::runtime_error&) {
        // Another process may have added the same id between the check and the insert.
        if (FindAccount(account.loginId))
            throw std::invalid_argument("an account with this ID already exists");
        // Not a duplicate, so the original database error goes on to the caller. The lock from the
        // try block is already released when this handler runs, which lets FindAccount above take
        // it again.
        throw;
    }
}

// Can be called on every start. A missing account is created as a guest, an existing guest gets
// the given password if its hash does not match, and an ID held by an ordinary account is refused
// so that its password is never overwritten.
std::int64_t GameServer::EnsureGuestAccount(const std::string& loginId, const std::string& password) {
    CheckLoginId(loginId);
    CheckPassword(password);
    std::optional<AccountInfo> existing = FindAccount(loginId);
    if (!existing) return AddAccount({loginId, password, "", "", 0, true});
    if (!existing->isGuest)
        throw std::invalid_argument("the guest ID \"" + loginId + "\" belongs to a pupil's account");

    std::string hash;
    {
        std::lock_guard lock(_mutex);
        auto select = _db->Prepare("SELECT password_hash FROM accounts WHERE user_no = ?1");
        select.Bind(1, existing->userNo);
        if (select.Step()) hash = select.ColumnText(0);
    }
    // A matching password leaves the stored hash alone; only a changed one costs a new hash and a
    // write. Both hash steps run without the mutex, which is why it is taken twice in this method.
    if (!GameSecrets::VerifyPassword(hash, password)) {
        const std::string fresh = GameSecrets::HashPassword(password);
        std::lock_guard lock(_mutex);
        auto update = _db->Prepare("UPDATE accounts SET password_hash = ?1 WHERE user_no = ?2");
        update.Bind(1, fresh).Bind(2, existing->userNo).Run();
    }
    return existing->userNo;
}

// Sets the wanted state rather than toggling it. Session rows stay, but UserInfo and SaveProgress
// read is_locked on each request, so a lock takes effect on pupils who are already logged in.
void GameServer::SetAccountLocked(std::string_view loginId, bool locked) {
    std::lock_guard lock(_mutex);
    auto update = _db->Prepare("UPDATE accounts SET is_locked = ?1 WHERE login_id = ?2");
    update.Bind(1, locked ? 1 : 0).Bind(2, loginId).Run();
    // SQLite counts the rows matched, even if the value stays the same, so locking a locked
    // account succeeds and 0 means that the ID is unknown.
    if (_db->Changes() == 0) throw std::invalid_argument("there is no account with this ID");
}

// Returns nullopt for an unknown ID. It takes _mutex itself, so AddAccount and EnsureGuestAccount
// call it while they do not hold the lock. The column numbers below follow the order of the SELECT
// list.
std::optional<AccountInfo> GameServer::FindAccount(std::string_view loginId) const {
    std::lock_guard lock(_mutex);
    auto select =
        _db->Prepare("SELECT user_no, login_id, name, school, grade, is_guest, is_locked, last_grade, "
                     "last_stage FROM accounts WHERE login_id = ?1");
    select.Bind(1, loginId);
    if (!select.Step()) return std::nullopt;
    AccountInfo info;
    info.userNo = select.ColumnInt64(0);
    info.loginId = select.ColumnText(1);
    info.name = select.ColumnText(2);
    info.school = select.ColumnText(3);
    info.grade = static_cast<int>(select.ColumnInt64(4));
    info.isGuest = select.ColumnInt64(5) != 0;
    info.isLocked = select.ColumnInt64(6) != 0;
    info.lastGrade = static_cast<int>(select.ColumnInt64(7));
    info.lastStage = static_cast<int>(select.ColumnInt64(8));
    return info;
}

// Ordered by id, which is the order of saving, so the oldest record comes first even if the clock
// was moved. An unknown user gives an empty list.
std::vector<ProgressRecord> GameServer::ListProgress(std::int64_t userNo) const {
    std::lock_guard lock(_mutex);
    auto select = _db->Prepare(
        "SELECT grade, stage_num, level, cleared_at FROM progress WHERE user_no = ?1 ORDER BY id");
    select.Bind(1, userNo);
    std::vector<ProgressRecord> records;
    while (select.Step())
        records.push_back({static_cast<int>(select.ColumnInt64(0)), static_cast<int>(select.ColumnInt64(1)),
                           static_cast<int>(select.ColumnInt64(2)), select.ColumnInt64(3)});
    return records;
}

// Returns the row as stored, without an expiry test and without renewing it, so looking at a
// session does not keep it alive.
std::optional<SessionInfo> GameServer::FindSession(std::string_view uuid) const {
    std::lock_guard lock(_mutex);
    auto select =
        _db->Prepare("SELECT user_no, created_at, last_seen_at, heartbeats FROM sessions WHERE uuid = ?1");
    select.Bind(1, uuid);
    if (!select.Step()) return std::nullopt;
    return SessionInfo{select.ColumnInt64(0), select.ColumnInt64(1), select.ColumnInt64(2),
                       select.ColumnInt64(3)};
}

// Reads the account under the lock, verifies the password without it, then locks again to store
// the session. Earlier sessions are left in place, so one account can be logged in several times.
GameReply GameServer::Login(int gameNo, std::string_view loginId, std::string_view loginPw) {
    if (gameNo != GameNo) return GameReply::Failure(-1, GameTexts::WrongGame);
    if (loginId.empty() || loginPw.empty()) return GameReply::Failure(-1, GameTexts::WrongLogin);

    std::int64_t userNo = 0;
    std::string hash;
    bool locked = false;
    {
        std::lock_guard lock(_mutex);
        auto select =
            _db->Prepare("SELECT user_no, password_hash, is_locked FROM accounts WHERE login_id = ?1");
        select.Bind(1, loginId);
        if (select.Step()) {
            userNo = select.ColumnInt64(0);
            hash = select.ColumnText(1);
            locked = select.ColumnInt64(2) != 0;
        }
    }
    // An unknown ID still goes through a password check and gets the same code and text as a wrong
    // password, so the reply does not tell which IDs exist.
    if (userNo == 0) {
        GameSecrets::VerifyAgainstNobody(loginPw);
        return GameReply::Failure(-1, GameTexts::WrongLogin);
    }
    if (!GameSecrets::VerifyPassword(hash, loginPw))
        return GameReply::Failure(-1, GameTexts::WrongLogin, userNo);
    // Only someone who knows the password learns that the account is locked.
    if (locked) return GameReply::Failure(-2, GameTexts::AccountLocked, userNo);

    const std::string uuid = GameSecrets::NewSessionUuid();
    std::lock_guard lock(_mutex);
    // One reading of the clock fills both created_at and last_seen_at, as ?3 appears twice in the
    // statement.
    const std::int64_t now = Now();
    auto insert = _db->Prepare(
        "INSERT INTO sessions (uuid, user_no, created_at, last_seen_at) VALUES (?1, ?2, ?3, ?3)");
    insert.Bind(1, uuid).Bind(2, userNo).Bind(3, now).Run();
    return GameReply::Success({{"uuid", uuid}}, userNo);
}

// Finds the account through the session's uuid, renews the session and reports where the pupil
// last played. Unknown and expired sessions get the same reply, and no refusal renews the session.
GameReply GameServer::UserInfo(int gameNo, std::string_view uuid) {
    if (gameNo != GameNo) return GameReply::Failure(-1, GameTexts::WrongGame);

    std::lock_guard lock(_mutex);
    auto select = _db->Prepare("SELECT s.user_no, s.last_seen_at, a.is_guest, a.is_locked, a.last_grade, "
                               "a.last_stage FROM sessions s JOIN accounts a ON a.user_no = s.user_no "
                               "WHERE s.uuid = ?1");
    select.Bind(1, uuid);
    if (!select.Step() || IsExpired(select.ColumnInt64(1)))
        return GameReply::Failure(-1, GameTexts::SessionExpired);
    const std::int64_t userNo = select.ColumnInt64(0);
    const bool isGuest = select.ColumnInt64(2) != 0;
    if (select.ColumnInt64(3) != 0) return GameReply::Failure(-1, GameTexts::AccountLocked, userNo);
    const std::int64_t lastGrade = select.ColumnInt64(4);
    const std::int64_t lastStage = select.ColumnInt64(5);

    // Moves the idle limit forward, so a session ends after a time without requests and not at a
    // fixed age.
    auto touch = _db->Prepare("UPDATE sessions SET last_seen_at = ?1 WHERE uuid = ?2");
    touch.Bind(1, Now()).Bind(2, uuid).Run();

    // userNo goes out as a JSON string, while lastGrade and lastStage below are numbers.
    GameReply reply = GameReply::Success(
        {{"userNo", std::to_string(userNo)}, {"uuid", std::string(uuid)}, {"isGuest", isGuest}}, userNo);
    reply.body["lastGrade"] = lastGrade;
    reply.body["lastStage"] = lastStage;
    // Without a closed period both fields are absent from the reply, not empty.
    if (_settings.closedPeriod) {
        reply.body["startTime"] = _settings.closedPeriod->from.ToString();
        reply.body["endTime"] = _settings.closedPeriod->until.ToString();
    }
    return reply;
}

// Adds a progress row and updates the account's last position. Range checks come first, so a bad
// field is refused before the database is touched.
GameReply GameServer::SaveProgress(std::int64_t userNo, int gameNo, int grade, int stageNum, int level) {
    if (gameNo != GameNo) return GameReply::Failure(-1, GameTexts::WrongGame, userNo);
    if (grade < 1 || grade > MaxGrade) return GameReply::Failure(-1, GameTexts::BadField("grade"), userNo);
    if (stageNum < 1 || stageNum > MaxStageNum)
        return GameReply::Failure(-1, GameTexts::BadField("stageNum"), userNo);
    if (level < 1 || level > MaxLevel) return GameReply::Failure(-1, GameTexts::BadField("level"), userNo);

    std::lock_guard lock(_mutex);
    SqliteTransaction transaction(*_db);
    // The form names the user but carries no session, so the number alone proves nothing: a save
    // is taken only for a pupil with a live login (a login, user information or heartbeat within
    // the session lifetime). Every refusal reads the same, so numbers cannot be probed; the guest
    // account (shared by everyone, and the game does not send its saves) and locked accounts are
    // refused too.
    auto select = _db->Prepare(
        "SELECT 1 FROM accounts a WHERE a.user_no = ?1 AND a.is_guest = 0 AND a.is_locked = 0 AND EXISTS "
        "(SELECT 1 FROM sessions s WHERE s.user_no = a.user_no AND s.last_seen_at >= ?2)");
    // This is IsExpired turned round: at time 10000 with 1800 idle seconds the bound is 8200, so a
    // session last seen at 8200 counts and one at 8199 does not.
    select.Bind(1, userNo).Bind(2, Now() - _settings.sessionIdleSeconds);
    if (!select.Step()) return GameReply::Failure(-1, GameTexts::SessionExpired, userNo);

    auto insert = _db->Prepare(
        "INSERT INTO progress (user_no, grade, stage_num, level, cleared_at) VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.Bind(1, userNo).Bind(2, grade).Bind(3, stageNum).Bind(4, level).Bind(5, Now()).Run();
    auto update = _db->Prepare("UPDATE accounts SET last_grade = ?1, last_stage = ?2 WHERE user_no = ?3");
    update.Bind(1, grade).Bind(2, stageNum).Bind(3, userNo).Run();
    // Reached only after both writes, so the history and the last position change together.
    transaction.Commit();
    return GameReply::Success(nlohmann::json::object(), userNo);
}

// Acts as the heartbeat: it renews the session and adds one to its counter.
GameReply GameServer::GameOver(std::int64_t userNo, int gameNo, std::string_view uuid) {
    if (gameNo != GameNo) return GameReply::Failure(-1, GameTexts::WrongGame, userNo);

    std::lock_guard lock(_mutex);
    auto select = _db->Prepare("SELECT user_no, last_seen_at FROM sessions WHERE uuid = ?1");
    select.Bind(1, uuid);
    // The uuid must belong to the user number sent with it. The order matters, because the columns
    // can be read only after Step has found a row.
    if (!select.Step() || select.ColumnInt64(0) != userNo || IsExpired(select.ColumnInt64(1)))
        return GameReply::Failure(-1, GameTexts::SessionExpired, userNo);
    auto touch =
        _db->Prepare("UPDATE sessions SET last_seen_at = ?1, heartbeats = heartbeats + 1 WHERE uuid = ?2");
    touch.Bind(1, Now()).Bind(2, uuid).Run();
    return GameReply::Success(nlohmann::json::object(), userNo);
}

} // namespace SorvaneServer
