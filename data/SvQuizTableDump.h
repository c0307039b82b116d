// A readable dump of the quiz table: tab-separated text, a header line, then one quiz per line
// grouped by grade and main stage (in table order within a stage), with the spreadsheet's
// columns A to M followed by AnswerIndex. Tabs and line breaks inside a text are written as
// \t, \n and \r, so every quiz stays on one line.
#pragma once

#include <string>

#include "data/SvDataInfoManager.h"

namespace Kavro::Sorvane {

class SvQuizTableDump {
public:
    SvQuizTableDump() = delete;

    static std::string ToText(const SvDataInfoManager::QuizMap& quizDatas);
};

} // namespace Kavro::Sorvane
