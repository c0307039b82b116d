// A class's roster and progress as a CSV file for spreadsheet programs: UTF-8 with a byte order
// mark (without it they read Korean as another encoding), CRLF line ends, quoted where needed,
// and cells that a spreadsheet would run as a formula (=, +, -, @ first) defused.
#pragma once

#include <string>
#include <vector>

#include "tools/sorvane-game-server/teacher/TeacherRecords.h"

namespace SorvaneServer {

std::string RosterCsv(const ClassInfo& klass, const std::vector<RosterPupil>& pupils);

} // namespace SorvaneServer
