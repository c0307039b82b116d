// The quiz content itself: the committed spreadsheet imports cleanly and covers every grade and
// main stage (30 quizzes, about two thirds PICK, every sub stage), no quiz asks another's question
// again or offers another's choices again, no quiz gives its answer away (by the length of its
// choices, by leaning to O, by holding it in the question), no quiz of a higher grade repeats one
// of a lower grade, its committed dump is in step with it, a copy saved by LibreOffice imports
// the same, and the way from spreadsheet to data file to a match's quiz pool keeps every row.
// The giveaway checks print each grade's figures (`--gtest_filter='*GivesNoAnswerAway*'`).
//
// The LibreOffice copy is the committed spreadsheet converted by LibreOffice 7.4 Calc; make it
// again whenever the spreadsheet changes:
//     soffice --headless -env:UserInstallation=file:///tmp/lo-profile --convert-to xlsx
//         --outdir out QuizTable-libreoffice.xlsx
// run on a copy of QuizTable.xlsx under that name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "data/SvDataInfoManager.h"
#include "data/SvNetDataCenter.h"
#include "data/SvQuizTableDump.h"
#include "framework/data/KUtilSerialization.h"
#include "platform/core/Log.h"
#include "platform/resources/TextAsset.h"
#include "tests/data/SvQuizContentChecks.h"

namespace Kavro::Tests {
namespace {

using Sorvane::eGrade;
using Sorvane::eMainStage;
using Sorvane::eQuizType;
using Sorvane::SvDataInfo_Quiz;
using Sorvane::SvDataInfoManager;
using Sorvane::SvNetDataCenter;
using Sorvane::SvQuizTableDump;

const std::filesystem::path kDataInfo =
    std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "assets" / "Resources" / "DataInfo";
const std::filesystem::path kQuizTable = kDataInfo / "QuizTable.xlsx";
const std::filesystem::path kQuizDump = kDataInfo / "QuizTable.dump.tsv";
const std::filesystem::path kLibreOfficeCopy =
    std::filesystem::path(__FILE__).parent_path() / "fixtures" / "QuizTable-libreoffice.xlsx";

// Enough quizzes that a match, which asks one every fifth combo, rarely asks one twice, and
// about two thirds of them PICK.
constexpr int kQuizzesPerStage = 30;
constexpr int kMinPickPerStage = 18;
constexpr int kMaxPickPerStage = 22;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SvDataInfoContentTest : public ::testing::Test {
protected:
    void SetUp() override { KDataInfoManager::ResetInstance(); }
    void TearDown() override { KDataInfoManager::ResetInstance(); }

    static std::shared_ptr<SvDataInfoManager> Import(const std::filesystem::path& path) {
        auto manager = std::make_shared<SvDataInfoManager>();
        manager->ImportExcelDatas(KDataInfoManager::LoadExcel(path.string()));
        return manager;
    }
};

TEST_F(SvDataInfoContentTest, EveryRowImportsIntoTheFourGradesWithDistinctChoices) {
    LogCapture log;
    auto manager = Import(kQuizTable);
    EXPECT_FALSE(log.Contains("[Not Valid Data ["));
    EXPECT_EQ(manager->OverlapQuizCount(), (std::array<std::int32_t, 4>{0, 0, 0, 0}))
        << "no repeated question";
    for (int grade = 3; grade <= 6; ++grade)
        EXPECT_TRUE(manager->Quizzes().count(grade)) << "grade " << grade;
    for (const auto& [grade, quizzes] : manager->Quizzes()) {
        for (const auto& quiz : quizzes) {
            SCOPED_TRACE("key " + std::to_string(quiz->Key));
            EXPECT_GE(quiz->Stage, 1);
            EXPECT_LE(quiz->Stage, 6) << "a quiz no main stage asks";
            const int choices = quiz->QuizType == eQuizType::PICK ? 4 : 2;
            std::set<std::string> distinct;
            for (const std::string* c :
                 {&quiz->CustomParam1, &quiz->CustomParam2, &quiz->CustomParam3, &quiz->CustomParam4})
                if (static_cast<int>(distinct.size()) < choices) distinct.insert(*c);
            EXPECT_EQ(static_cast<int>(distinct.size()), choices) << "choices are distinct";
            EXPECT_EQ(distinct.count(""), 0u) << "no empty choice";
        }
    }
}

TEST_F(SvDataInfoContentTest, NoQuizRepeatsAnotherOfItsGradeInOtherSpacingOrTheSameChoices) {
    auto manager = Import(kQuizTable);
    ASSERT_FALSE(manager->Quizzes().empty());
    for (const auto& [grade, quizzes] : manager->Quizzes()) {
        std::map<std::string, int> questions;
        // A PICK quiz's choices in any order with its right answer, per main stage: the same
        // set again is the same question asked in other words. OX choices are always O and X.
        std::map<std::tuple<int, std::multiset<std::string>, std::string>, int> choiceSets;
        for (const auto& quiz : quizzes) {
            SCOPED_TRACE("grade " + std::to_string(grade) + " key " + std::to_string(quiz->Key));
            auto [question, newQuestion] = questions.emplace(ReadAs(quiz->Question), quiz->Key);
            EXPECT_TRUE(newQuestion) << "asks the question of key " << question->second << " again";
            if (quiz->QuizType != eQuizType::PICK) continue;
            std::multiset<std::string> choices = {quiz->CustomParam1, quiz->CustomParam2, quiz->CustomParam3,
                                                  quiz->CustomParam4};
            auto [set, newSet] =
                choiceSets.emplace(std::tuple(quiz->Stage, choices, quiz->Answer), quiz->Key);
            EXPECT_TRUE(newSet) << "offers the choices and answer of key " << set->second << " again";
        }
    }
}

// The properties each grade's quizzes must have, one test per grade so a fault names its grade.
class SvDataInfoContentGradeTest : public SvDataInfoContentTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        SvDataInfoContentTest::SetUp();
        _manager = Import(kQuizTable);
    }
    const QuizRows& Grade(int grade) const {
        static const QuizRows none;
        auto it = _manager->Quizzes().find(grade);
        return it == _manager->Quizzes().end() ? none : it->second;
    }
    std::shared_ptr<SvDataInfoManager> _manager;
};

TEST_P(SvDataInfoContentGradeTest, EveryMainStageHasThirtyQuizzesAboutTwoThirdsPickInEverySubStage) {
    const int grade = GetParam();
    ASSERT_FALSE(Grade(grade).empty());
    for (int stage = 1; stage <= 6; ++stage) {
        SCOPED_TRACE("grade " + std::to_string(grade) + " main stage " + std::to_string(stage));
        int count = 0, pick = 0;
        std::set<int> subStages;
        for (const auto& quiz : Grade(grade)) {
            if (quiz->Stage != stage) continue;
            ++count;
            pick += quiz->QuizType == eQuizType::PICK;
            subStages.insert(quiz->SubStage);
        }
        EXPECT_EQ(count, kQuizzesPerStage);
        EXPECT_GE(pick, kMinPickPerStage);
        EXPECT_LE(pick, kMaxPickPerStage);
        EXPECT_EQ(subStages, (std::set<int>{1, 2, 3, 4, 5})) << "every sub stage, and no other";
    }
    for (const auto& quiz : Grade(grade)) {
        EXPECT_GE(quiz->Stage, 1) << "key " << quiz->Key;
        EXPECT_LE(quiz->Stage, 6) << "key " << quiz->Key << " is a quiz no main stage asks";
    }
}

TEST_P(SvDataInfoContentGradeTest, TheGradeGivesNoAnswerAway) {
    const int grade = GetParam();
    ASSERT_FALSE(Grade(grade).empty());
    std::map<int, QuizRows> stages;
    for (const auto& quiz : Grade(grade))
        stages[quiz->Stage].push_back(quiz);
    // The figures, for comparing one version of the table with another.
    std::printf("grade %d: %s\n", grade, DescribeFigures(MeasureGiveaways(Grade(grade))).c_str());
    for (const auto& [stage, quizzes] : stages)
        std::printf("grade %d main stage %d: %s\n", grade, stage,
                    DescribeFigures(MeasureGiveaways(quizzes)).c_str());
    EXPECT_THAT(GiveawayFaults(Grade(grade)), ::testing::IsEmpty());
    EXPECT_THAT(QuestionsHoldingTheirAnswer(Grade(grade)), ::testing::IsEmpty());
}

// Grades 4 to 6, each against the grades below it.
class SvDataInfoContentHigherGradeTest : public SvDataInfoContentGradeTest {};

TEST_P(SvDataInfoContentHigherGradeTest, TheGradeRepeatsNoQuizOfALowerGrade) {
    const int grade = GetParam();
    ASSERT_FALSE(Grade(grade).empty());
    QuizRows lower;
    for (int below = 3; below < grade; ++below)
        lower.insert(lower.end(), Grade(below).begin(), Grade(below).end());
    EXPECT_THAT(RepeatsAcrossGrades(lower, Grade(grade)), ::testing::IsEmpty());
}

std::string GradeName(const ::testing::TestParamInfo<int>& info) {
    return "Grade" + std::to_string(info.param);
}
INSTANTIATE_TEST_SUITE_P(Grades, SvDataInfoContentGradeTest, ::testing::Range(3, 7), GradeName);
INSTANTIATE_TEST_SUITE_P(Grades, SvDataInfoContentHigherGradeTest, ::testing::Range(4, 7), GradeName);

// Small tables with planted faults: each check finds its fault and passes the sound form.
std::shared_ptr<SvDataInfo_Quiz> Pick(int key, int stage, std::string question, std::string answer,
                                      std::array<std::string, 4> choices) {
    auto quiz = std::make_shared<SvDataInfo_Quiz>();
    quiz->Key = key;
    quiz->Grade = key / 1000;
    quiz->Stage = stage;
    quiz->SubStage = 1;
    quiz->QuizType = eQuizType::PICK;
    quiz->Question = std::move(question);
    quiz->Answer = std::move(answer);
    quiz->CustomParam1 = choices[0];
    quiz->CustomParam2 = choices[1];
    quiz->CustomParam3 = choices[2];
    quiz->CustomParam4 = choices[3];
    return quiz;
}

std::shared_ptr<SvDataInfo_Quiz> Ox(int key, int stage, std::string statement, bool o) {
    auto quiz = std::make_shared<SvDataInfo_Quiz>();
    quiz->Key = key;
    quiz->Grade = key / 1000;
    quiz->Stage = stage;
    quiz->SubStage = 1;
    quiz->QuizType = eQuizType::OX;
    quiz->Question = std::move(statement);
    quiz->Answer = o ? "O" : "X";
    quiz->CustomParam1 = "O";
    quiz->CustomParam2 = "X";
    return quiz;
}

TEST(SvQuizContentChecksTest, ALongestChoiceCountsOneOverTheNumberOfChoicesTiedWithIt) {
    struct Case {
        std::array<std::string, 4> choices;
        std::string answer;
        double score;
    } cases[] = {
        {{"슬프다", "즐겁다", "신나다", "반갑다"}, "슬프다", 0.25}, // four tied
        {{"아주 쉬운 일", "아주 힘든 일", "재미난 놀이다", "게으른 사람"}, "아주 쉬운 일", 1.0 / 3},
        {{"작은 것도 모이면 커짐", "큰일은 힘듦", "말을 조심함", "먼지를 치움"},
         "작은 것도 모이면 커짐",
         1.0},
        {{"작은 것도 모이면 커짐", "큰일은 힘듦", "말을 조심함", "먼지를 치움"}, "큰일은 힘듦", 0.0},
        {{"돼", "되", "대", "뒈요"}, "돼", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const GiveawayFigures figures = MeasureGiveaways({Pick(3001, 1, "질문", c.answer, c.choices)});
        EXPECT_EQ(figures.pick, 1);
        EXPECT_DOUBLE_EQ(figures.longestScore, c.score);
    }
}

TEST(SvQuizContentChecksTest, TheGiveawayChecksFindAGradeThatLeansToTheLongestChoiceOrToO) {
    // Sound: the longest choice is right in 1 of 4 PICK quizzes, O in 2 of 4 OX quizzes.
    QuizRows sound = {
        Pick(3001, 1, "가", "긴 보기예요", {"긴 보기예요", "짧다", "짧다2", "짧다3"}),
        Pick(3002, 1, "나", "짧다", {"긴 보기예요", "짧다", "짧다2", "짧다3"}),
        Pick(3003, 1, "다", "짧다", {"긴 보기예요", "짧다", "짧다2", "짧다3"}),
        Pick(3004, 1, "라", "짧다", {"긴 보기예요", "짧다", "짧다2", "짧다3"}),
        Ox(3005, 1, "마", true),
        Ox(3006, 1, "바", false),
        Ox(3007, 2, "사", true),
        Ox(3008, 2, "아", false),
    };
    EXPECT_THAT(GiveawayFaults(sound), ::testing::IsEmpty());

    QuizRows longest = sound;
    longest[1] = Pick(3002, 1, "나", "긴 보기예요", {"긴 보기예요", "짧다", "짧다2", "짧다3"});
    EXPECT_THAT(GiveawayFaults(longest),
                ::testing::ElementsAre(::testing::HasSubstr("longest choice scores 50.0 %")));

    // Balanced over the grade (2 of 4) but not in either main stage.
    QuizRows stagesLean = sound;
    stagesLean[5] = Ox(3006, 1, "바", true);
    stagesLean[6] = Ox(3007, 2, "사", false);
    EXPECT_THAT(GiveawayFaults(stagesLean), ::testing::ElementsAre(::testing::HasSubstr("main stage 1"),
                                                                   ::testing::HasSubstr("main stage 2")));

    QuizRows gradeLeans = sound;
    for (bool o : {true, true, true, false, false}) // 60 % in main stage 3, 5 of 9 in the grade
        gradeLeans.push_back(Ox(3009 + static_cast<int>(gradeLeans.size()), 3, "자", o));
    EXPECT_THAT(GiveawayFaults(gradeLeans),
                ::testing::ElementsAre(::testing::HasSubstr("O answers 55.6 % of the grade's")));
}

TEST(SvQuizContentChecksTest, TheAnswerCheckFindsAQuestionThatHoldsItsAnswer) {
    QuizRows quizzes = {
        Pick(4048, 1, "다음 중 '찬성'과 뜻이 반대인 낱말은 무엇일까요?", "반대",
             {"동의", "반대", "허락", "의견"}),
        Pick(4049, 1, "다음 중 '찬성'과 뜻이 반대인 낱말은 무엇일까요?", "반론",
             {"동의", "반론", "허락", "의견"}),
        Ox(4050, 1, "'O'는 동그라미이다.", true),
        // Every choice is a word of the quoted sentence.
        Pick(4051, 2, "'동생이 마당에서 크게 웃는다.'에서 '누가'에 해당하는 말은?", "동생이",
             {"동생이", "마당에서", "크게", "웃는다"}),
    };
    EXPECT_THAT(QuestionsHoldingTheirAnswer(quizzes),
                ::testing::ElementsAre(::testing::HasSubstr("key 4048")));
}

TEST(SvQuizContentChecksTest, TheRepeatCheckFindsAQuizOfALowerGradeAskedAgain) {
    QuizRows lower = {
        Pick(4022, 2, "다음 중 띄어쓰기가 바른 것은 무엇일까요?", "먹을 수 있다",
             {"먹을수 있다", "먹을 수 있다", "먹을 수있다", "먹을수있다"}),
        Pick(3034, 3, "'아프다'를 웃어른께 높여 쓰는 말은 무엇일까요?", "편찮으시다",
             {"주무시다", "편찮으시다", "계시다", "잡수시다"}),
    };
    QuizRows higher = {
        // The same question in other spacing and punctuation.
        Pick(5041, 2, "다음 중 띄어쓰기가 바른 것은 무엇일까요 ?", "갈 수 있다",
             {"갈수 있다", "갈 수 있다", "갈 수있다", "갈수있다"}),
        // Another question with the answer and three of the choices.
        Pick(6021, 1, "웃어른께서 '아프다'를 높인 말은?", "편찮으시다",
             {"편찮으시다", "계시다", "주무시다", "여쭙다"}),
        // The same answer with only two of the same choices: a harder form, not a repeat.
        Pick(6022, 1, "다음 중 높임의 뜻이 있는 낱말은?", "편찮으시다",
             {"편찮으시다", "계시다", "아프다", "앓다"}),
    };
    EXPECT_THAT(
        RepeatsAcrossGrades(lower, higher),
        ::testing::ElementsAre(::testing::HasSubstr("key 5041 (grade 5) asks the question of key 4022"),
                               ::testing::HasSubstr("key 6021 (grade 6) has the answer and 3")));
    auto sameGrade = std::make_shared<SvDataInfo_Quiz>(*higher[1]);
    sameGrade->Key = 6023;
    EXPECT_THAT(RepeatsAcrossGrades({higher[1]}, {sameGrade}), ::testing::IsEmpty())
        << "a repeat within a grade is the other test's";
}

TEST_F(SvDataInfoContentTest, TheCommittedDumpIsInStepWithTheSpreadsheet) {
    auto manager = Import(kQuizTable);
    ASSERT_TRUE(std::filesystem::exists(kQuizDump));
    EXPECT_TRUE(SvQuizTableDump::ToText(manager->Quizzes()) == ReadFile(kQuizDump))
        << kQuizDump.string() << " is out of date: regenerate it with `ninja -C build sorvane_quiz_dump`";
}

TEST_F(SvDataInfoContentTest, ACopySavedByLibreOfficeImportsTheSameTable) {
    auto original = Import(kQuizTable);
    auto resaved = Import(kLibreOfficeCopy);
    EXPECT_EQ(SvQuizTableDump::ToText(resaved->Quizzes()), SvQuizTableDump::ToText(original->Quizzes()));
}

TEST_F(SvDataInfoContentTest, TheSpreadsheetRowsReachTheQuizPoolOfAMatchThroughTheDataFile) {
    // Spreadsheet -> data file, as the build's import tool writes it.
    std::filesystem::path dataFile = std::filesystem::temp_directory_path() /
                                     ("kavro-quiz-" + std::to_string(std::random_device{}()) + ".bytes");
    KUtil::SerializeBinary(dataFile.string(), *Import(kQuizTable));
    TextAsset asset([&] {
        std::string bytes = ReadFile(dataFile);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }());
    std::filesystem::remove(dataFile);

    // Data file -> a fresh manager at start-up -> the pool of grade 4, main stage 2.
    ASSERT_TRUE(SvDataInfoManager::LoadAll(&asset));
    const eGrade savedGrade = SvNetDataCenter::Grade;
    const eMainStage savedStage = SvNetDataCenter::MainStage;
    SvNetDataCenter::Grade = eGrade::Es4;
    SvNetDataCenter::MainStage = eMainStage::Stage2;
    std::vector<const SvDataInfo_Quiz*> pool;
    const auto& table = SvDataInfoManager::QuizDatas();
    auto grade = table.find(static_cast<int>(SvNetDataCenter::Grade) + 1);
    ASSERT_NE(grade, table.end());
    for (const auto& quiz : grade->second)
        if (quiz->Stage == static_cast<int>(SvNetDataCenter::MainStage) + 1) pool.push_back(quiz.get());
    SvNetDataCenter::Grade = savedGrade;
    SvNetDataCenter::MainStage = savedStage;

    // The spreadsheet's own rows of that grade and main stage, cell by cell.
    XlsxWorkbook book = XlsxWorkbook::FromFile(kQuizTable);
    std::vector<const XlsxRow*> rows;
    for (const XlsxRow& row : book.Sheet("Grade4"))
        if (row.RowNumber() > 1 && row.CellCount() > 3 && row.CellText(3) == "2") rows.push_back(&row);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kQuizzesPerStage));
    ASSERT_EQ(pool.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const XlsxRow& row = *rows[i];
        const SvDataInfo_Quiz& quiz = *pool[i];
        SCOPED_TRACE("sheet row " + std::to_string(row.RowNumber()));
        auto cell = [&](std::size_t c) { return c < row.CellCount() ? row.CellText(c) : std::string(); };
        EXPECT_EQ(std::to_string(quiz.Key), cell(0));
        EXPECT_EQ(quiz.QuizType == eQuizType::PICK ? "PICK" : "OX", cell(1));
        EXPECT_EQ(std::to_string(quiz.Grade), cell(2));
        EXPECT_EQ(std::to_string(quiz.Stage), cell(3));
        EXPECT_EQ(std::to_string(quiz.SubStage), cell(4));
        EXPECT_EQ(std::to_string(quiz.RewardGold), cell(5));
        EXPECT_EQ(std::to_string(quiz.RewardScore), cell(6));
        EXPECT_EQ(quiz.Question, cell(7));
        EXPECT_EQ(quiz.Answer, cell(8));
        const std::string choices[4] = {quiz.CustomParam1, quiz.CustomParam2, quiz.CustomParam3,
                                        quiz.CustomParam4};
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_EQ(choices[c], cell(9 + c));
        ASSERT_GE(quiz.AnswerIndex, 1);
        ASSERT_LE(quiz.AnswerIndex, quiz.QuizType == eQuizType::PICK ? 4 : 2);
        EXPECT_EQ(cell(8 + static_cast<std::size_t>(quiz.AnswerIndex)), quiz.Answer);
    }
}

} // namespace
} // namespace Kavro::Tests
