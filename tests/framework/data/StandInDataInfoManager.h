// A stand-in for a game's data table manager and its quiz records, shaped like the real ones
// (a map from grade to shared quiz records, a fixed array of counters, records that derive
// from KNetData through a record base), for the serialiser and object file tests.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/data/KNetData.h"

namespace Kavro::Tests {

enum class eStandInQuizType : std::int32_t { PICK = 0, OX = 1, Max = 2 };

class StandInDataInfo : public KNetData {
public:
    virtual bool IsValid() const { return true; }
};

class StandInQuiz : public StandInDataInfo {
public:
    std::int32_t Key = 0;
    eStandInQuizType QuizType = eStandInQuizType::PICK;
    std::int32_t Grade = 0;
    std::int32_t Stage = 0;
    std::int32_t SubStage = 0;
    std::int32_t RewardGold = 0;
    std::int32_t RewardScore = 0;
    std::string Question;
    std::string Answer;
    std::string CustomParam1;
    std::string CustomParam2;
    std::string CustomParam3;
    std::string CustomParam4;
    std::int32_t AnswerIndex = 0;

    std::shared_ptr<KNetData> Clone() const override { return std::make_shared<StandInQuiz>(*this); }
};

class StandInManagerBase {
public:
    virtual ~StandInManagerBase() = default;
    virtual void Clear() {}
};

class StandInQuizManager : public StandInManagerBase {
public:
    std::map<std::int32_t, std::vector<std::shared_ptr<StandInQuiz>>> _quizDatas;
    std::array<std::int32_t, 4> _overlapQuizCount{};
    void Clear() override { _quizDatas.clear(); }
};

// Another manager type, for "wrong type" checks.
class StandInOtherManager : public StandInManagerBase {
public:
    std::vector<std::string> _names;
};

// `quizCount` quizzes spread over grades 3 to 6, with Korean texts and both quiz types.
StandInQuizManager MakeStandInManager(int quizCount);
// Field-by-field comparison with gtest expectations.
void ExpectSameManager(const StandInQuizManager& expected, const StandInQuizManager& actual);

} // namespace Kavro::Tests
