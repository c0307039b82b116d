// The teacher's page's statements on the game server's database (SQLite or PostgreSQL, the same
// SQL). Every operation on a class or a pupil names the teacher too, and finds nothing outside
// that teacher's classes: ownership is part of each statement, not a check beforehand. Every
// change writes its audit entry in the same transaction. Takes one connection at a time (the
// SQLite pool has only one).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sorvane-game-server/teacher/TeacherRecords.h"

namespace SorvaneServer {

class SqlConnectionPool;

class TeacherStore {
public:
    explicit TeacherStore(SqlConnectionPool& pool) : _pool(pool) {}

    // The new teacher number, or none when the login id is taken.
    std::optional<std::int64_t> AddTeacher(const std::string& loginId, const std::string& name,
                                           const std::string& passwordHash, std::int64_t now);
    std::optional<TeacherLogin> FindTeacherLogin(std::string_view loginId);

    // Adds a session and drops every session idle since before `liveSince`.
    void AddSession(const std::string& idHash, std::int64_t teacherNo, const std::string& csrfKey,
                    std::int64_t now, std::int64_t liveSince);
    // The teacher of a session used at or after `liveSince`, which is then used at `now`.
    std::optional<TeacherSession> UseSession(const std::string& idHash, std::int64_t now,
                                             std::int64_t liveSince);
    void EndSession(const std::string& idHash);

    std::int64_t AddClass(const std::string& name, int schoolYear, const AuditEntry& audit, std::int64_t now);
    std::vector<ClassInfo> ListClasses(std::int64_t teacherNo);
    std::optional<ClassInfo> FindClass(std::int64_t teacherNo, std::int64_t classId);

    // Which of `loginIds` name an account already.
    std::set<std::string> TakenLoginIds(const std::vector<std::string>& loginIds);
    // All or nothing: the ids taken meanwhile by someone else, with nothing added, or empty when
    // every pupil was added to the class.
    std::set<std::string> AddPupils(std::int64_t teacherNo, std::int64_t classId,
                                    const std::vector<NewPupil>& pupils, const AuditEntry& audit,
                                    std::int64_t now);

    // The class's pupils by login id; play time from minutes at or after `weekStart` for "this week".
    std::vector<RosterPupil> Roster(std::int64_t teacherNo, std::int64_t classId, std::int64_t weekStart);
    std::optional<RosterPupil> FindPupil(const PupilRef& pupil, std::int64_t weekStart);

    // Each false, with nothing written, when the pupil is not in the teacher's class. A new
    // password ends the pupil's sessions.
    bool SetPassword(const PupilRef& pupil, const std::string& passwordHash, const AuditEntry& audit,
                     std::int64_t now);
    bool SetLocked(const PupilRef& pupil, bool locked, const AuditEntry& audit, std::int64_t now);
    // `toClassId` must be the same teacher's too.
    bool Move(const PupilRef& pupil, std::int64_t toClassId, const AuditEntry& audit, std::int64_t now);
    // Removes the account with its sessions, play time and cleared stages.
    bool Remove(const PupilRef& pupil, const AuditEntry& audit, std::int64_t now);

    // The newest audit entries of a teacher, newest first: action and detail.
    std::vector<AuditEntry> RecentAudit(std::int64_t teacherNo, int limit);
    void Audit(const AuditEntry& audit, std::int64_t now);

private:
    SqlConnectionPool& _pool;
};

} // namespace SorvaneServer
