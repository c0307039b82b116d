// The quiz content itself: the committed spreadsheet imports cleanly and covers every grade and
// main stage (enough quizzes of both kinds, every sub stage), no quiz asks another's question
// again or offers another's choices again, its committed dump is in step with it, a copy saved by
// LibreOffice imports the same, and the way from spreadsheet to data file to a match's quiz pool
// keeps every row.
//
// The LibreOffice copy is the committed spreadsheet converted by LibreOffice 7.4 Calc; make it
// again whenever the spreadsheet changes:
//     soffice --headless -env:UserInstallation=file:///tmp/lo-profile --convert-to xlsx
//         --outdir out QuizTable-libreoffice.xlsx
// run on a copy of QuizTable.xlsx under that name.
#include <gtest/gtest.h>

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

// Enough quizzes that a match, which asks one every fifth combo, rarely asks one twice.
constexpr int kMinQuizzesPerStage = 20;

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

// The question as a reader takes it in: without spaces, quotes, brackets and punctuation, so a
// question that differs from another only in those counts as the same question.
std::string ReadAs(const std::string& question) {
    std::string out;
    for (char c : question)
        if (std::string_view(" \t'\"().,?!").find(c) == std::string_view::npos) out += c;
    return out;
}

TEST_F(SvDataInfoContentTest, EveryRowImportsAndEveryGradeAndMainStageHasEnoughQuizzesOfBothKinds) {
    LogCapture log;
    auto manager = Import(kQuizTable);
    EXPECT_FALSE(log.Contains("[Not Valid Data ["));
    EXPECT_EQ(manager->OverlapQuizCount(), (std::array<std::int32_t, 4>{0, 0, 0, 0}))
        << "no repeated question";

    for (int grade = 3; grade <= 6; ++grade) {
        ASSERT_TRUE(manager->Quizzes().count(grade)) << "grade " << grade;
        for (int stage = 1; stage <= 6; ++stage) {
            SCOPED_TRACE("grade " + std::to_string(grade) + " main stage " + std::to_string(stage));
            int count = 0, pick = 0, ox = 0;
            std::set<int> subStages;
            for (const auto& quiz : manager->Quizzes().at(grade)) {
                if (quiz->Stage != stage) continue;
                ++count;
                pick += quiz->QuizType == eQuizType::PICK;
                ox += quiz->QuizType == eQuizType::OX;
                subStages.insert(quiz->SubStage);
            }
            EXPECT_GE(count, kMinQuizzesPerStage);
            EXPECT_GT(pick, 0);
            EXPECT_GT(ox, 0);
            EXPECT_EQ(subStages, (std::set<int>{1, 2, 3, 4, 5})) << "every sub stage, and no other";
        }
    }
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
            std::multiset<std::string> choices = {quiz->CustomParam1, quiz->CustomParam2,
                                                  quiz->CustomParam3, quiz->CustomParam4};
            auto [set, newSet] = choiceSets.emplace(std::tuple(quiz->Stage, choices, quiz->Answer), quiz->Key);
            EXPECT_TRUE(newSet) << "offers the choices and answer of key " << set->second << " again";
        }
    }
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
    ASSERT_GE(rows.size(), static_cast<std::size_t>(kMinQuizzesPerStage));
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
