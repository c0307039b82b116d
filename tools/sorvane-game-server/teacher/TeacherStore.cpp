/*
 * Keeps teachers, their sessions, classes, pupils and audit entries in SQL tables, taking a
 * connection from the shared pool for each piece of work. Statements on classes and pupils carry
 * the teacher's number, so a class of another teacher looks like one that does not exist. Changes
 * to a single pupil go through ChangePupil, which checks ownership, runs the change and writes its
 * audit entry before the one commit. A transaction left without Commit is rolled back, and the
 * early returns rely on that.
 */
#include "tools/sorvane-game-server/teacher/TeacherStore.h"

#include <map>
#include <stdexcept>

#include "tools/sorvane-game-server/store/SqlConnectionPool.h"

namespace SorvaneServer {

namespace {

// The condition that keeps a statement on accounts inside one teacher's class: ?1 is the
// teacher, ?2 the class.
constexpr const char* kOwnClass =
    "class_id = ?2 AND class_id IN (SELECT class_id FROM classes WHERE teacher_no = ?1)";

// Opens no transaction of its own: the caller must hold one and commit after this call, so that a
// change and its entry are stored together or not at all.
void WriteAudit(SqlConnection& connection, const AuditEntry& audit, std::int64_t now) {
    connection.Query(
        "INSERT INTO audit_log (teacher_no, action, detail, client, at) VALUES (?1, ?2, ?3, ?4, ?5)",
        {audit.teacherNo, audit.action, audit.detail, audit.client, now});
}

// Narrows without a range check, so use it only for columns whose values fit an int, such as
// grades, school years and pupil counts.
int ToInt(std::int64_t value) {
    return static_cast<int>(value);
}

} // namespace

std::optional<std::int64_t> TeacherStore::AddTeacher(const std::string& loginId, const std::string& name,
                                                     const std::string& passwordHash, std::int64_t now) {
    auto connection = _pool.Take();
    SqlTransaction transaction(*connection, true);
    // On a login id that exists already, DO NOTHING inserts no row and RETURNING yields none. An
    // empty result therefore means the id is taken, with no separate lookup that another
    // connection could get in between.
    const SqlResult inserted = connection->Query(
        "INSERT INTO teachers (login_id, password_hash, name, created_at) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (login_id) DO NOTHING RETURNING teacher_no",
        {loginId, passwordHash, name, now});
    transaction.Commit();
    if (inserted.Empty()) return std::nullopt;
    return inserted.Int(0, 0);
}

std::optional<TeacherLogin> TeacherStore::FindTeacherLogin(std::string_view loginId) {
    auto connection = _pool.Take();
    const SqlResult found = connection->Query(
        "SELECT teacher_no, password_hash FROM teachers WHERE login_id = ?1", {std::string(loginId)});
    if (found.Empty()) return std::nullopt;
    return TeacherLogin{found.Int(0, 0), found.Text(0, 1)};
}

void TeacherStore::AddSession(const std::string& idHash, std::int64_t teacherNo, const std::string& csrfKey,
                              std::int64_t now, std::int64_t liveSince) {
    auto connection = _pool.Take();
    SqlTransaction transaction(*connection, true);
    // Clears out idle sessions of every teacher, not just this one, so the table shrinks again
    // whenever somebody logs in. The bound matches UseSession: a row last seen exactly at
    // liveSince is kept here and still accepted there.
    connection->Query("DELETE FROM teacher_sessions WHERE last_seen_at < ?1", {liveSince});
    connection->Query(
        "INSERT INTO teacher_sessions (id_hash, teacher_no, csrf_key, created_at, last_seen_at) "
        "VALUES (?1, ?2, ?3, ?4, ?4)",
        {idHash, teacherNo, csrfKey, now});
    transaction.Commit();
}

// Checks and renews a session in one UPDATE, so it cannot expire between the two. With now 10000
// and liveSince 8200, a session last seen at 8200 is live and moves to 10000, while one last seen
// at 8199 matches no row and gives nullopt. Both arguments must be in the same unit as the stored
// times.
std::optional<TeacherSession> TeacherStore::UseSession(const std::string& idHash, std::int64_t now,
                                                       std::int64_t liveSince) {
    auto connection = _pool.Take();
    const SqlResult touched = connection->Query(
        "UPDATE teacher_sessions SET last_seen_at = ?2 WHERE id_hash = ?1 AND last_seen_at >= ?3 "
        "RETURNING teacher_no, csrf_key",
        {idHash, now, liveSince});
    if (touched.Empty()) return std::nullopt;
    const SqlResult teacher =
        connection->Query("SELECT login_id, name FROM teachers WHERE teacher_no = ?1", {touched.Int(0, 0)});
    if (teacher.Empty()) return std::nullopt;
    return TeacherSession{touched.Int(0, 0), teacher.Text(0, 0), teacher.Text(0, 1), touched.Text(0, 1)};
}

// A hash without a row deletes nothing, so ending a session twice is harmless.
void TeacherStore::EndSession(const std::string& idHash) {
    auto connection = _pool.Take();
    connection->Query("DELETE FROM teacher_sessions WHERE id_hash = ?1", {idHash});
}

std::int64_t TeacherStore::AddClass(const std::string& name, int schoolYear, const AuditEntry& audit,
                                    std::int64_t now) {
    auto connection = _pool.Take();
    SqlTransaction transaction(*connection, true);
    const SqlResult inserted = connection->Query("INSERT INTO classes (teacher_no, name, school_year, "
                                                 "created_at) VALUES (?1, ?2, ?3, ?4) RETURNING class_id",
                                                 {audit.teacherNo, name, std::int64_t{schoolYear}, now});
    const std::int64_t classId = inserted.Int(0, 0);
    // The new class's number is known only after the insert, so it is put in front of the caller's
    // detail here: class 7 with detail "5a" is recorded as "class=7 5a". The owner of the class is
    // the teacher named in the audit entry.
    WriteAudit(*connection,
               {audit.teacherNo, audit.action, "class=" + std::to_string(classId) + " " + audit.detail,
                audit.client},
               now);
    transaction.Commit();
    return classId;
}

std::vector<ClassInfo> TeacherStore::ListClasses(std::int64_t teacherNo) {
    auto connection = _pool.Take();
    // The count is a subquery rather than a join, so a class without pupils still appears, with 0.
    // The class number comes last in the order to keep classes of the same year and name in a
    // fixed sequence.
    const SqlResult found = connection->Query(
        "SELECT c.class_id, c.name, c.school_year, (SELECT COUNT(*) FROM accounts a WHERE a.class_id = "
        "c.class_id) "
        "FROM classes c WHERE c.teacher_no = ?1 ORDER BY c.school_year DESC, c.name, c.class_id",
        {teacherNo});
    std::vector<ClassInfo> classes;
    for (std::size_t row = 0; row < found.rows.size(); ++row)
        classes.push_back(
            {found.Int(row, 0), found.Text(row, 1), ToInt(found.Int(row, 2)), ToInt(found.Int(row, 3))});
    return classes;
}

std::optional<ClassInfo> TeacherStore::FindClass(std::int64_t teacherNo, std::int64_t classId) {
    auto connection = _pool.Take();
    const SqlResult found = connection->Query("SELECT c.class_id, c.name, c.school_year, (SELECT COUNT(*) "
                                              "FROM accounts a WHERE a.class_id = c.class_id) "
                                              "FROM classes c WHERE c.teacher_no = ?1 AND c.class_id = ?2",
                                              {teacherNo, classId});
    if (found.Empty()) return std::nullopt;
    return ClassInfo{found.Int(0, 0), found.Text(0, 1), ToInt(found.Int(0, 2)), ToInt(found.Int(0, 3))};
}

// Looks at accounts of all classes, since login ids are unique across the whole table. The answer
// can be out of date by the time pupils are added; the insert in AddPupils is what finally
// decides.
std::set<std::string> TeacherStore::TakenLoginIds(const std::vector<std::string>& loginIds) {
    auto connection = _pool.Take();
    std::set<std::string> taken;
    for (const std::string& loginId : loginIds)
        if (!connection->Query("SELECT 1 FROM accounts WHERE login_id = ?1", {loginId}).Empty())
            taken.insert(loginId);
    return taken;
}

// Adds the whole list or nobody. An empty set means success; otherwise it holds the login ids that
// stood in the way. Throws std::logic_error before any insert when the class does not belong to
// the teacher, so callers look the class up first.
std::set<std::string> TeacherStore::AddPupils(std::int64_t teacherNo, std::int64_t classId,
                                              const std::vector<NewPupil>& pupils, const AuditEntry& audit,
                                              std::int64_t now) {
    auto connection = _pool.Take();
    SqlTransaction transaction(*connection, true);
    std::set<std::string> taken;
    if (connection
            ->Query("SELECT 1 FROM classes WHERE class_id = ?2 AND teacher_no = ?1", {teacherNo, classId})
            .Empty())
        throw std::logic_error("the class is not the teacher's");
    // Goes on after a conflict so that the caller learns all the taken ids at once. An id listed
    // twice conflicts with its own first insert in this transaction and is reported as taken too.
    for (const NewPupil& pupil : pupils) {
        const SqlResult inserted =
            connection->Query("INSERT INTO accounts (login_id, password_hash, grade, class_id, created_at) "
                              "VALUES (?1, ?2, ?3, ?4, ?5) "
                              "ON CONFLICT (login_id) DO NOTHING RETURNING user_no",
                              {pupil.loginId, pupil.passwordHash, std::int64_t{pupil.grade}, classId, now});
        if (inserted.Empty()) taken.insert(pupil.loginId);
    }
    if (!taken.empty()) return taken; // rolled back: nobody was added
    WriteAudit(*connection, audit, now);
    transaction.Commit();
    return taken;
}

// Builds the list from three queries: the accounts, then play time, then cleared stages, the last
// two merged in by user number. A pupil with no play or progress rows keeps the zeros and the
// empty list of a fresh RosterPupil. A class that is not the teacher's gives an empty list, as an
// empty class does.
std::vector<RosterPupil> TeacherStore::Roster(std::int64_t teacherNo, std::int64_t classId,
                                              std::int64_t weekStart) {
    auto connection = _pool.Take();
    const SqlResult accounts = connection->Query(
        std::string("SELECT user_no, login_id, name, grade, is_locked FROM accounts WHERE ") + kOwnClass +
            " ORDER BY login_id",
        {teacherNo, classId});
    std::vector<RosterPupil> pupils;
    // Maps a user number to an index, not a pointer, because the vector may move its elements
    // while it grows.
    std::map<std::int64_t, std::size_t> byUser;
    for (std::size_t row = 0; row < accounts.rows.size(); ++row) {
        RosterPupil pupil;
        pupil.userNo = accounts.Int(row, 0);
        pupil.loginId = accounts.Text(row, 1);
        pupil.name = accounts.Text(row, 2);
        pupil.grade = ToInt(accounts.Int(row, 3));
        pupil.isLocked = accounts.Int(row, 4) != 0;
        byUser[pupil.userNo] = pupils.size();
        pupils.push_back(std::move(pupil));
    }
    if (pupils.empty()) return pupils;

    // The week starts on a quarter hour in every time zone.
    const SqlResult played = connection->Query(
        std::string(
            "SELECT p.user_no, SUM(p.minutes), SUM(CASE WHEN p.quarter >= ?3 THEN p.minutes ELSE 0 END), "
            "MAX(p.last_minute) FROM play_quarters p JOIN accounts a ON a.user_no = p.user_no WHERE a.") +
            kOwnClass + " GROUP BY p.user_no",
        {teacherNo, classId, weekStart / 900});
    for (std::size_t row = 0; row < played.rows.size(); ++row) {
        auto found = byUser.find(played.Int(row, 0));
        // The queries do not share a transaction, so a pupil may join the class after the accounts
        // were read; such a row has no entry to go to and is skipped.
        if (found == byUser.end()) continue;
        RosterPupil& pupil = pupils[found->second];
        pupil.minutesInAll = played.Int(row, 1);
        pupil.minutesThisWeek = played.Int(row, 2);
        // last_minute counts whole minutes since 1970, so the result is the start of that minute:
        // 28333333 becomes 1699999980 seconds. In the query, weekStart is divided by 900 in the
        // same way to give a quarter-hour number: 1699833600 becomes 1888704.
        pupil.lastPlayedAt = played.Int(row, 3) * 60;
    }

    // Grouping folds repeated clears of a cell into one row with its latest time, and the ordering
    // gives the grid order that RosterPupil promises. The "a." before kOwnClass qualifies only its
    // first class_id; the second stays unqualified, so a class_id column in progress or
    // play_quarters would make it ambiguous.
    const SqlResult cleared =
        connection->Query(std::string("SELECT p.user_no, p.grade, p.stage_num, p.level, MAX(p.cleared_at) "
                                      "FROM progress p JOIN accounts a ON a.user_no = p.user_no WHERE a.") +
                              kOwnClass +
                              " GROUP BY p.user_no, p.grade, p.stage_num, p.level ORDER BY p.user_no, "
                              "p.grade, p.stage_num, p.level",
                          {teacherNo, classId});
    for (std::size_t row = 0; row < cleared.rows.size(); ++row) {
        auto found = byUser.find(cleared.Int(row, 0));
        if (found == byUser.end()) continue;
        RosterPupil& pupil = pupils[found->second];
        const ProgressRecord record{ToInt(cleared.Int(row, 1)), ToInt(cleared.Int(row, 2)),
                                    ToInt(cleared.Int(row, 3)), cleared.Int(row, 4)};
        pupil.cleared.push_back(record);
        // Grade 0 marks that nothing has been recorded yet. With >=, the later cell in grid order
        // wins a tie: if levels 1 and 2 of a stage were both cleared at 500, level 2 is kept.
        if (pupil.lastCleared.grade == 0 || record.clearedAt >= pupil.lastCleared.clearedAt)
            pupil.lastCleared = record;
    }
    return pupils;
}

// Reads the whole class roster and picks one pupil from it, so the figures agree with the class
// list, at the cost of the full queries. Moving the entry out is fine because the roster is a
// temporary that ends with the loop.
std::optional<RosterPupil> TeacherStore::FindPupil(const PupilRef& pupil, std::int64_t weekStart) {
    for (RosterPupil& found : Roster(pupil.teacherNo, pupil.classId, weekStart))
        if (found.userNo == pupil.userNo) return std::move(found);
    return std::nullopt;
}

namespace {

// Runs `change` on the pupil inside the teacher's class and writes the audit entry, in one
// durable transaction; false with nothing written when the pupil is not there.
template <typename Change>
bool ChangePupil(SqlConnectionPool& pool, const PupilRef& pupil, const AuditEntry& audit, std::int64_t now,
                 Change change) {
    auto connection = pool.Take();
    SqlTransaction transaction(*connection, true);
    // The login id is read before the change runs, because Remove deletes the row that holds it
    // and the audit entry still needs it.
    const SqlResult found =
        connection->Query(std::string("SELECT login_id FROM accounts WHERE user_no = ?3 AND ") + kOwnClass,
                          {pupil.teacherNo, pupil.classId, pupil.userNo});
    if (found.Empty()) return false;
    // The change must use the connection it is handed, or its statements would fall outside this
    // transaction. Returning false drops whatever it has done so far.
    if (!change(*connection)) return false;
    // The class is the one the pupil was in before the change, also for a move. Class 4 and login
    // id "mia03" give "class=4 pupil=mia03", with the caller's detail after a space if there is
    // one.
    WriteAudit(*connection,
               {audit.teacherNo, audit.action,
                "class=" + std::to_string(pupil.classId) + " pupil=" + found.Text(0, 0) +
                    (audit.detail.empty() ? "" : " " + audit.detail),
                audit.client},
               now);
    transaction.Commit();
    return true;
}

} // namespace

bool TeacherStore::SetPassword(const PupilRef& pupil, const std::string& passwordHash,
                               const AuditEntry& audit, std::int64_t now) {
    return ChangePupil(_pool, pupil, audit, now, [&](SqlConnection& connection) {
        connection.Query("UPDATE accounts SET password_hash = ?1 WHERE user_no = ?2",
                         {passwordHash, pupil.userNo});
        // Drops the pupil's own sessions together with the old password, so that a login made with
        // it does not live on. These are separate from teacher_sessions.
        connection.Query("DELETE FROM sessions WHERE user_no = ?1", {pupil.userNo});
        return true;
    });
}

bool TeacherStore::SetLocked(const PupilRef& pupil, bool locked, const AuditEntry& audit, std::int64_t now) {
    return ChangePupil(_pool, pupil, audit, now, [&](SqlConnection& connection) {
        connection.Query("UPDATE accounts SET is_locked = ?1 WHERE user_no = ?2",
                         {std::int64_t{locked ? 1 : 0}, pupil.userNo});
        return true;
    });
}

bool TeacherStore::Move(const PupilRef& pupil, std::int64_t toClassId, const AuditEntry& audit,
                        std::int64_t now) {
    return ChangePupil(_pool, pupil, audit, now, [&](SqlConnection& connection) {
        // ChangePupil has checked only the class the pupil comes from. The target must belong to
        // the same teacher as well, or a pupil could be pushed into someone else's class; if it
        // does not, nothing is written.
        if (connection
                .Query("SELECT 1 FROM classes WHERE class_id = ?1 AND teacher_no = ?2",
                       {toClassId, pupil.teacherNo})
                .Empty())
            return false;
        connection.Query("UPDATE accounts SET class_id = ?1 WHERE user_no = ?2", {toClassId, pupil.userNo});
        return true;
    });
}

bool TeacherStore::Remove(const PupilRef& pupil, const AuditEntry& audit, std::int64_t now) {
    return ChangePupil(_pool, pupil, audit, now, [&](SqlConnection& connection) {
        // The rows that refer to the account go first and the account last, so no step leaves rows
        // pointing at a missing user. A new table keyed by user_no needs adding to this list. The
        // names are fixed literals, which is why they can be joined into the SQL text.
        for (const char* table : {"play_quarters", "sessions", "progress"})
            connection.Query(std::string("DELETE FROM ") + table + " WHERE user_no = ?1", {pupil.userNo});
        connection.Query("DELETE FROM accounts WHERE user_no = ?1", {pupil.userNo});
        return true;
    });
}

// Sorts by id rather than time, newest first, so entries written in the same second keep their
// order. The teacher's number is not read back, as the condition already fixes it.
std::vector<AuditEntry> TeacherStore::RecentAudit(std::int64_t teacherNo, int limit) {
    auto connection = _pool.Take();
    const SqlResult found = connection->Query(
        "SELECT action, detail, client FROM audit_log WHERE teacher_no = ?1 ORDER BY id DESC LIMIT ?2",
        {teacherNo, std::int64_t{limit}});
    std::vector<AuditEntry> entries;
    for (std::size_t row = 0; row < found.rows.size(); ++row)
        entries.push_back({teacherNo, found.Text(row, 0), found.Text(row, 1), found.Text(row, 2)});
    return entries;
}

// For an entry that stands alone. Changes to classes and pupils write theirs inside their own
// transaction, so calling this for them as well would record them twice.
void TeacherStore::Audit(const AuditEntry& audit, std::int64_t now) {
    auto connection = _pool.Take();
    SqlTransaction transaction(*connection, true);
    WriteAudit(*connection, audit, now);
    transaction.Commit();
}

} // namespace SorvaneServer
