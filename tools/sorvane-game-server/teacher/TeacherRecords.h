// Plain records of the teacher's page: teachers, their sessions and classes, the roster of a
// class with play time and cleared stages, and one entry of the audit table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sorvane-game-server/store/GameRecords.h"

namespace SorvaneServer {

struct TeacherLogin {
    std::int64_t teacherNo = 0;
    std::string passwordHash;
};

// The teacher behind a live session of the teacher's page.
struct TeacherSession {
    std::int64_t teacherNo = 0;
    std::string loginId;
    std::string name;
    std::string csrfKey;
};

struct ClassInfo {
    std::int64_t classId = 0;
    std::string name;
    int schoolYear = 0;
    int pupilCount = 0;
};

// A pupil to add to a class, with the hash of their password.
struct NewPupil {
    std::string loginId;
    int grade = 0;
    std::string passwordHash;
};

struct RosterPupil {
    std::int64_t userNo = 0;
    std::string loginId;
    std::string name;
    int grade = 0;
    bool isLocked = false;
    std::int64_t lastPlayedAt = 0; // seconds since 1970 of the last minute with a heartbeat; 0 never
    std::int64_t minutesThisWeek = 0;
    std::int64_t minutesInAll = 0;
    // Each cleared cell of the grade x main stage x sub stage grid once, in grid order.
    std::vector<ProgressRecord> cleared;
    ProgressRecord lastCleared; // grade 0 when none
};

// Who changed what; written in the transaction of the change itself.
struct AuditEntry {
    std::int64_t teacherNo = 0;
    std::string action;
    std::string detail;
    std::string client;
};

// A pupil as a teacher names them: only found in a class of that teacher.
struct PupilRef {
    std::int64_t teacherNo = 0;
    std::int64_t classId = 0;
    std::int64_t userNo = 0;
};

} // namespace SorvaneServer
