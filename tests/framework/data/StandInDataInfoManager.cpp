#include "tests/framework/data/StandInDataInfoManager.h"

#include <gtest/gtest.h>

#include "platform/core/TypeRegistry.h"

namespace Kavro::Tests {

KAVRO_REGISTER_TYPE(eStandInQuizType, "Kavro.Tests.eStandInQuizType")
    .EnumMember("PICK", eStandInQuizType::PICK)
    .EnumMember("OX", eStandInQuizType::OX)
    .EnumMember("Max", eStandInQuizType::Max);
KAVRO_REGISTER_TYPE(StandInDataInfo, "Kavro.Tests.StandInDataInfo").Base<KNetData>();
// Guid is absent from this list because it is not a member of the quiz itself but comes from
// KNetData, through the registered base.
KAVRO_REGISTER_TYPE(StandInQuiz, "Kavro.Tests.StandInQuiz")
    .Base<StandInDataInfo>()
    .Field("Key", &StandInQuiz::Key)
    .Field("QuizType", &StandInQuiz::QuizType)
    .Field("Grade", &StandInQuiz::Grade)
    .Field("Stage", &StandInQuiz::Stage)
    .Field("SubStage", &StandInQuiz::SubStage)
    .Field("RewardGold", &StandInQuiz::RewardGold)
    .Field("RewardScore", &StandInQuiz::RewardScore)
    .Field("Question", &StandInQuiz::Question)
    .Field("Answer", &StandInQuiz::Answer)
    .Field("CustomParam1", &StandInQuiz::CustomParam1)
    .Field("CustomParam2", &StandInQuiz::CustomParam2)
    .Field("CustomParam3", &StandInQuiz::CustomParam3)
    .Field("CustomParam4", &StandInQuiz::CustomParam4)
    .Field("AnswerIndex", &StandInQuiz::AnswerIndex);
KAVRO_REGISTER_TYPE(StandInManagerBase, "Kavro.Tests.StandInManagerBase");
KAVRO_REGISTER_TYPE(StandInQuizManager, "Kavro.Tests.StandInQuizManager")
    .Base<StandInManagerBase>()
    .Field("_quizDatas", &StandInQuizManager::_quizDatas)
    .Field("_overlapQuizCount", &StandInQuizManager::_overlapQuizCount);
KAVRO_REGISTER_TYPE(StandInOtherManager, "Kavro.Tests.StandInOtherManager")
    .Base<StandInManagerBase>()
    .Field("_names", &StandInOtherManager::_names);

// For example, i = 4 gives a PICK quiz of grade 3, stage 5 and substage 5, whose answer index is 1
// and whose answer is therefore its first parameter, words[4].
StandInQuizManager MakeStandInManager(int quizCount) {
    static const char* const words[] = {"사과", "나무", "하늘", "바다", "구름", "학교"};
    StandInQuizManager manager;
    for (int i = 0; i < quizCount; ++i) {
        auto quiz = std::make_shared<StandInQuiz>();
        // The LL suffix makes the product 64 bits wide. From the third quiz on, 3000000021, the
        // value no longer fits a signed 32-bit integer, so a narrowed Guid would show up.
        quiz->Guid = 1000000007LL * (i + 1);
        quiz->Key = i + 1;
        quiz->QuizType = i % 3 == 0 ? eStandInQuizType::OX : eStandInQuizType::PICK;
        quiz->Grade = 3 + i % 4;
        quiz->Stage = 1 + i % 6;
        quiz->SubStage = 1 + i % 5;
        quiz->RewardGold = 10 * i;
        // Gives negative numbers from the second quiz on.
        quiz->RewardScore = -i;
        quiz->Question =
            std::string("다음 중 '") + words[i % 6] + "'의 맞춤법이 바른 것은? #" + std::to_string(i);
        quiz->CustomParam1 = words[i % 6];
        quiz->CustomParam2 = words[(i + 1) % 6];
        // OX quizzes have two choices only, so their third and fourth parameters stay empty and
        // the data covers empty strings too.
        if (quiz->QuizType == eStandInQuizType::PICK) {
            quiz->CustomParam3 = words[(i + 2) % 6];
            quiz->CustomParam4 = words[(i + 3) % 6];
        }
        quiz->AnswerIndex = 1 + i % 2;
        quiz->Answer = quiz->AnswerIndex == 1 ? quiz->CustomParam1 : quiz->CustomParam2;
        // The index operator creates the list of a grade on first use. Grades repeat every four
        // quizzes, so i = 0 and i = 4 share grade 3.
        manager._quizDatas[quiz->Grade].push_back(quiz);
    }
    manager._overlapQuizCount = {1, 0, 2, 7};
    return manager;
}

// The function has to return void because the ASSERT macros leave it with a plain return. They end
// only this function, not the calling test.
void ExpectSameManager(const StandInQuizManager& expected, const StandInQuizManager& actual) {
    EXPECT_EQ(expected._overlapQuizCount, actual._overlapQuizCount);
    // With equal sizes, finding each expected grade below also rules out extra grades in the
    // actual map.
    ASSERT_EQ(expected._quizDatas.size(), actual._quizDatas.size());
    for (const auto& [grade, quizzes] : expected._quizDatas) {
        auto it = actual._quizDatas.find(grade);
        ASSERT_NE(it, actual._quizDatas.end()) << "grade " << grade;
        ASSERT_EQ(quizzes.size(), it->second.size()) << "grade " << grade;
        for (std::size_t i = 0; i < quizzes.size(); ++i) {
            const StandInQuiz& e = *quizzes[i];
            // Stops before the dereference if an entry came back as a null pointer.
            ASSERT_NE(it->second[i], nullptr);
            const StandInQuiz& a = *it->second[i];
            SCOPED_TRACE("grade " + std::to_string(grade) + " quiz " + std::to_string(i));
            EXPECT_EQ(e.Guid, a.Guid);
            EXPECT_EQ(e.Key, a.Key);
            EXPECT_EQ(e.QuizType, a.QuizType);
            EXPECT_EQ(e.Grade, a.Grade);
            EXPECT_EQ(e.Stage, a.Stage);
            EXPECT_EQ(e.SubStage, a.SubStage);
            EXPECT_EQ(e.RewardGold, a.RewardGold);
            EXPECT_EQ(e.RewardScore, a.RewardScore);
            EXPECT_EQ(e.Question, a.Question);
            EXPECT_EQ(e.Answer, a.Answer);
            EXPECT_EQ(e.CustomParam1, a.CustomParam1);
            EXPECT_EQ(e.CustomParam2, a.CustomParam2);
            EXPECT_EQ(e.CustomParam3, a.CustomParam3);
            EXPECT_EQ(e.CustomParam4, a.CustomParam4);
            EXPECT_EQ(e.AnswerIndex, a.AnswerIndex);
        }
    }
}

} // namespace Kavro::Tests
