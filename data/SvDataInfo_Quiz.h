// One quiz of the quiz table, as a row of the quiz spreadsheet (columns A to M, the header row
// skipped) and as a record of the data file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/eQuizType.h"
#include "framework/data/KDataInfo.h"

namespace Kavro::Sorvane {

class SvDataInfo_Quiz : public KDataInfo {
public:
    std::int32_t Key = 0;                 // A: the quiz's number, for log lines
    eQuizType QuizType = eQuizType::PICK; // B: "PICK" or "OX"
    std::int32_t Grade = 0;               // C: school grade 3 to 6, the key it is filed under
    std::int32_t Stage = 0;               // D: main stage number 1 to 6 in which it is asked
    std::int32_t SubStage = 0;            // E: carried, not used by the game
    std::int32_t RewardGold = 0;          // F: carried, not used by the game
    std::int32_t RewardScore = 0;         // G: carried, not used by the game
    std::string Question;                 // H
    std::string Answer;                   // I: spelled exactly as one of the choices
    std::string CustomParam1;             // J: first choice
    std::string CustomParam2;             // K: second choice
    std::string CustomParam3;             // L: third choice (PICK only)
    std::string CustomParam4;             // M: fourth choice (PICK only)
    std::int32_t AnswerIndex = 0;         // 1-based place of Answer among the choices, set by the import

    std::shared_ptr<KNetData> Clone() const override { return std::make_shared<SvDataInfo_Quiz>(*this); }

    friend bool operator==(const SvDataInfo_Quiz& a, const SvDataInfo_Quiz& b) {
        return a.Guid == b.Guid && a.Key == b.Key && a.QuizType == b.QuizType && a.Grade == b.Grade &&
               a.Stage == b.Stage && a.SubStage == b.SubStage && a.RewardGold == b.RewardGold &&
               a.RewardScore == b.RewardScore && a.Question == b.Question && a.Answer == b.Answer &&
               a.CustomParam1 == b.CustomParam1 && a.CustomParam2 == b.CustomParam2 &&
               a.CustomParam3 == b.CustomParam3 && a.CustomParam4 == b.CustomParam4 &&
               a.AnswerIndex == b.AnswerIndex;
    }
};

} // namespace Kavro::Sorvane
