/*
 * Writes a heading and one line per pupil; class name, login id and stage list pass through Cell,
 * while numbers and fixed words are joined as they are.
 */
#include "tools/sorvane-game-server/teacher/RosterCsv.h"

#include "tools/sorvane-game-server/teacher/TeacherViews.h"

namespace SorvaneServer {

namespace {

std::string Cell(const std::string& text) {
    std::string value = text;
    // The apostrophe goes in before the quoting, so it lands inside the quotes: =1,2 becomes
    // "'=1,2".
    if (!value.empty() && (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@'))
        value.insert(0, "'");
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string Stages(const std::vector<ProgressRecord>& cleared) {
    std::string list;
    for (const ProgressRecord& stage : cleared) {
        // Grade 3, stage 2, level 1 is written 3-2-1; spaces between stages keep the list in one
        // cell without quoting.
        if (!list.empty()) list += ' ';
        list += std::to_string(stage.grade) + "-" + std::to_string(stage.stageNum) + "-" +
                std::to_string(stage.level);
    }
    return list;
}

} // namespace

std::string RosterCsv(const ClassInfo& klass, const std::vector<RosterPupil>& pupils) {
    std::string csv = "\xEF\xBB\xBF";
    csv += "학급,아이디,학년,상태,마지막 놀이,이번 주(분),전체(분),깬 단계 수,깬 단계(학년-단계-세부)\r\n";
    // The same for each row, so it is escaped once.
    const std::string className = Cell(std::to_string(klass.schoolYear) + "학년도 " + klass.name);
    for (const RosterPupil& pupil : pupils) {
        // A pupil whose last play time is zero gets an empty cell instead of a formatted time.
        csv += className + "," + Cell(pupil.loginId) + "," + std::to_string(pupil.grade) + "," +
               (pupil.isLocked ? "잠김" : "사용 중") + "," +
               (pupil.lastPlayedAt ? TeacherViews::FormatTime(pupil.lastPlayedAt) : std::string()) + "," +
               std::to_string(pupil.minutesThisWeek) + "," + std::to_string(pupil.minutesInAll) + "," +
               std::to_string(pupil.cleared.size()) + "," + Cell(Stages(pupil.cleared)) + "\r\n";
    }
    return csv;
}

} // namespace SorvaneServer
