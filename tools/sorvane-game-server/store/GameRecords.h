// Plain records the reference game server stores and lists: accounts, cleared stages, sessions.
#pragma once

#include <cstdint>
#include <string>

namespace SorvaneServer {

// What add-account gives for a new pupil.
struct NewAccount {
    std::string loginId;
    std::string password;
    std::string name;
    std::string school;
    int grade = 0; // school grade 1..6, 0 when not given
    bool isGuest = false;
};

struct AccountInfo {
    std::int64_t userNo = 0;
    std::string loginId;
    std::string name;
    std::string school;
    int grade = 0;
    bool isGuest = false;
    bool isLocked = false;
    int lastGrade = 0; // 1-based; 0 until a stage was cleared
    int lastStage = 0;
};

// One cleared stage: 1-based grade, main stage and sub stage, and when it was reported.
struct ProgressRecord {
    int grade = 0;
    int stageNum = 0;
    int level = 0;
    std::int64_t clearedAt = 0; // seconds since 1970
};

struct SessionInfo {
    std::int64_t userNo = 0;
    std::int64_t createdAt = 0;
    std::int64_t lastSeenAt = 0;
    std::int64_t heartbeats = 0; // "game/over" posts received
    std::int64_t liveUntil = 0;  // the session expires after this second
};

} // namespace SorvaneServer
