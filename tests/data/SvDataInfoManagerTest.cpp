// The quiz table manager: the import's record check, answer positions, repeats and summary
// lines against spreadsheets written by libxlsxwriter, and the run-time load with its failures.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/SvDataInfoManager.h"
#include "framework/data/KSerialization.h"
#include "framework/util/KLogger.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/resources/TextAsset.h"
#include "tests/framework/data/DataInfoTestWorkbook.h"

namespace Kavro::Tests {
namespace {

using Sorvane::eQuizType;
using Sorvane::SvDataInfo_Quiz;
using Sorvane::SvDataInfoManager;
using Row = std::vector<DataInfoCell>;

// A second manager on the same base class, registered under its own type name. Its serialized form
// is well made but holds the wrong class, which the failing load cases and the last test need:
// both expect it to be refused as the quiz table's manager.
class SvDataInfoTestOtherManager : public KDataInfoManager {
public:
    std::vector<std::string> Names{"x"};
};
KAVRO_REGISTER_TYPE(SvDataInfoTestOtherManager, "Kavro.Tests.SvDataInfoTestOtherManager")
    .Base<KDataInfoManager>()
    .Field("Names", &SvDataInfoTestOtherManager::Names);

// The column order has to stay in step with the order in which Quiz() pushes its cells: eight
// fixed cells, the answer, then four choices, thirteen in all. It also fills the first row of each
// sheet.
const Row kHeader = {"Key",          "QuizType",     "Grade",       "Stage",  "SubStage",
                     "RewardGold",   "RewardScore",  "Question",    "Answer", "CustomParam1",
                     "CustomParam2", "CustomParam3", "CustomParam4"};

// One sheet row; choices left empty are blank cells, as the quiz spreadsheet has them.
Row Quiz(int key, DataInfoCell type, int grade, int stage, const std::string& question,
         const std::string& answer, std::vector<std::string> choices) {
    // Sub stage 1, 10 gold and 100 score are the same for each row, since no test here depends on
    // them. The type is a cell rather than a string, so that a test can also put a number in that
    // column.
    Row row = {key, std::move(type), grade, stage, 1, 10, 100, question};
    row.push_back(answer.empty() ? DataInfoCell::Blank() : DataInfoCell(answer));
    // Pads or cuts the list to four, so that each row has thirteen cells. The two choices of an OX
    // quiz are followed by two blanks; a fifth choice would be lost without notice.
    choices.resize(4);
    for (const std::string& choice : choices)
        row.push_back(choice.empty() ? DataInfoCell::Blank() : DataInfoCell(choice));
    return row;
}

// A workbook with the four grade sheets, each a header and the rows given for it.
XlsxWorkbook QuizBook(const std::map<std::string, std::vector<Row>>& rows) {
    std::vector<DataInfoSheet> sheets;
    // All four sheets are made even when no rows are given for them, because the import throws
    // when a grade sheet is missing. Rows filed under a name outside these four are ignored.
    for (const char* name : {"Grade3", "Grade4", "Grade5", "Grade6"}) {
        DataInfoSheet sheet{name, {kHeader}};
        if (auto it = rows.find(name); it != rows.end())
            sheet.rows.insert(sheet.rows.end(), it->second.begin(), it->second.end());
        sheets.push_back(std::move(sheet));
    }
    return MakeDataInfoWorkbook(sheets);
}

// The summary line the import logs for one grade. The total counts the quizzes kept, without the
// repeats: three rows of which one is a repeat give a total of 2 and an overlap of 1.
std::string Summary(int grade, int total, int overlap) {
    return "SvDataInfoManager::ImportExcelDatas - [Grade " + std::to_string(grade) +
           "]: TotalQuizCount: " + std::to_string(total) + " | Overlap QuizCount: " + std::to_string(overlap);
}

std::string NotValid(const std::string& type, int grade, int key) {
    return "SvDataInfoManager::ImportExcelDatas - [Not Valid Data [QuizType:" + type +
           " Grade:" + std::to_string(grade) + " Key:" + std::to_string(key) + "]]";
}

// Counts warnings whatever their text, so that a test can show that nothing was logged beyond the
// lines it names.
int Warnings(const LogCapture& log) {
    int n = 0;
    for (const LogEntry& e : log.Entries())
        if (e.level == LogLevel::Warning) ++n;
    return n;
}

// Looks through all grades, because the grade cell and not the sheet decides where a quiz is
// filed. Returns null when the row was dropped. The pointer belongs to the manager, which must
// outlive its use. Each record is dereferenced, so the table must hold no null entries.
const SvDataInfo_Quiz* FindKey(const SvDataInfoManager& m, int key) {
    for (const auto& [grade, list] : m.Quizzes())
        for (const auto& quiz : list)
            if (quiz->Key == key) return quiz.get();
    return nullptr;
}

// The current manager is static state shared by all tests, so it is reset on both sides of each
// one. Without that, a manager left by an earlier test would break the checks that expect none.
class SvDataInfoManagerTest : public ::testing::Test {
protected:
    void SetUp() override { KDataInfoManager::ResetInstance(); }
    void TearDown() override { KDataInfoManager::ResetInstance(); }

    // Imports into a new manager each time, so the repeat counters start at zero; they would add
    // up if one manager were used again.
    static std::shared_ptr<SvDataInfoManager> Import(const std::map<std::string, std::vector<Row>>& rows) {
        auto manager = std::make_shared<SvDataInfoManager>();
        manager->ImportExcelDatas(QuizBook(rows));
        return manager;
    }
};

// Positions count from 1, and the first match wins: for key 2 the answer stands at places 1 and 3,
// and 1 is expected.
TEST_F(SvDataInfoManagerTest, AnswerIndexIsThePlaceOfTheFirstChoiceEqualToTheAnswer) {
    struct Case {
        int key;
        const char* type;
        std::string answer;
        std::vector<std::string> choices;
        int answerIndex;
    };
    const std::vector<Case> cases = {
        {1, "PICK", "셋", {"하나", "둘", "셋", "넷"}, 3},
        {2, "PICK", "같다", {"같다", "다르다", "같다", "틀리다"}, 1},
        {3, "PICK", "넷", {"하나", "둘", "셋", "넷"}, 4},
        {4, "OX", "X", {"O", "X"}, 2},
        {5, "OX", "O", {"O", "X"}, 1},
        // Canonically equivalent texts are equal: precomposed syllables and the same syllables
        // as separate jamo (U+1112 U+1161 U+11AB = 한, U+1100 U+1173 U+11AF = 글).
        {6, "PICK", "한글", {"한자", "\u1112\u1161\u11AB\u1100\u1173\u11AF", "글자", "말"}, 2},
        {7, "OX", "\u1112\u1161\u11AB\u1100\u1173\u11AF", {"한자", "한글"}, 2},
    };
    std::vector<Row> rows;
    // The key is part of the question so that all seven differ; equal questions in one grade would
    // be dropped as repeats.
    for (const Case& c : cases)
        rows.push_back(Quiz(c.key, c.type, 3, 1, "질문 " + std::to_string(c.key), c.answer, c.choices));
    LogCapture log;
    auto m = Import({{"Grade3", rows}});
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key));
        const SvDataInfo_Quiz* quiz = FindKey(*m, c.key);
        ASSERT_NE(quiz, nullptr);
        EXPECT_EQ(quiz->AnswerIndex, c.answerIndex);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning, Summary(3, 7, 0)), 1);
}

TEST_F(SvDataInfoManagerTest, ARowWithoutAMatchingChoiceIsLoggedAndDropped) {
    LogCapture log;
    auto m = Import({{"Grade3",
                      {Quiz(10, "OX", 3, 1, "OX는 두 보기만", "셋", {"O", "X", "셋"}),
                       Quiz(11, "PICK", 3, 1, "대소문자", "apple", {"Apple", "APPLE", "b", "c"}),
                       Quiz(12, "Max", 3, 1, "보기 없는 유형", "a", {"a", "b", "c", "d"}),
                       Quiz(13, "PICK", 3, 1, "맞는 줄", "a", {"a", "b", "c", "d"})}}});
    EXPECT_EQ(log.Count(LogLevel::Warning, NotValid("OX", 3, 10)), 1)
        << "an OX quiz looks at two choices only";
    EXPECT_EQ(log.Count(LogLevel::Warning, NotValid("PICK", 3, 11)), 1) << "answers compare case-sensitively";
    EXPECT_EQ(log.Count(LogLevel::Warning, NotValid("Max", 3, 12)), 1) << "a quiz type without choices";
    ASSERT_EQ(m->Quizzes().at(3).size(), 1u);
    EXPECT_EQ(m->Quizzes().at(3)[0]->Key, 13);
    // Only key 13 is left of the four rows, so the total counts the rows kept and not the rows
    // read.
    EXPECT_EQ(log.Count(LogLevel::Warning, Summary(3, 1, 0)), 1);
}

// The answer is the third choice on purpose. Read as OX, the row would be compared with two
// choices only and dropped, and the lookup would return null.
TEST_F(SvDataInfoManagerTest, AQuizTypeCellHoldingANumberReadsAsPick) {
    auto m = Import({{"Grade3", {Quiz(20, 1, 3, 1, "숫자 유형", "셋", {"하나", "둘", "셋", "넷"})}}});
    const SvDataInfo_Quiz* quiz = FindKey(*m, 20);
    ASSERT_NE(quiz, nullptr);
    EXPECT_EQ(quiz->QuizType, eQuizType::PICK);
    EXPECT_EQ(quiz->AnswerIndex, 3) << "all four choices were looked at";
}

// The question text alone decides what a repeat is: key 31 has another type, stage and set of
// choices than key 30 and is still dropped.
TEST_F(SvDataInfoManagerTest, RepeatedQuestionsOfAGradeAreCountedAndDropped) {
    LogCapture log;
    auto m = Import({{"Grade4",
                      {Quiz(30, "PICK", 4, 1, "같은 질문", "a", {"a", "b", "c", "d"}),
                       Quiz(31, "OX", 4, 2, "같은 질문", "O", {"O", "X"}),
                       Quiz(32, "OX", 4, 2, "같은 질문 ", "O", {"O", "X"})}},
                     {"Grade5", {Quiz(33, "OX", 5, 1, "같은 질문", "X", {"O", "X"})}}});
    ASSERT_EQ(m->Quizzes().at(4).size(), 2u);
    EXPECT_EQ(m->Quizzes().at(4)[0]->Key, 30) << "the first one stays";
    EXPECT_EQ(m->Quizzes().at(4)[1]->Key, 32) << "a trailing space makes another question";
    EXPECT_EQ(m->Quizzes().at(5).size(), 1u) << "repeats are per grade";
    EXPECT_EQ(log.Count(LogLevel::Warning, Summary(4, 2, 1)), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, Summary(5, 1, 0)), 1);
    // The slot is the grade minus 3, so the one repeat in grade 4 is counted at index 1.
    EXPECT_EQ(m->OverlapQuizCount(), (std::array<std::int32_t, 4>{0, 1, 0, 0}));
}

TEST_F(SvDataInfoManagerTest, TheGradeCellDecidesWhereAQuizIsFiledAndEmptyGradesHaveNoEntry) {
    LogCapture log;
    auto m = Import(
        {{"Grade3",
          {Quiz(40, "OX", 5, 1, "5학년 문제", "O", {"O", "X"}),
           Quiz(41, "OX", 3, 1, "답 없음", "", {"O", "X"}), Quiz(42, "OX", 7, 1, "7학년", "O", {"O", "X"}),
           Quiz(43, "OX", 2, 1, "2학년", "O", {"O", "X"})}},
         {"Grade6", {Quiz(44, "OX", 6, 1, "틀린 줄", "?", {"O", "X"})}}});
    ASSERT_EQ(m->Quizzes().size(), 1u);
    ASSERT_TRUE(m->Quizzes().count(5));
    EXPECT_EQ(m->Quizzes().at(5)[0]->Key, 40);
    EXPECT_FALSE(m->Quizzes().count(3)) << "no entry, not an empty list";
    EXPECT_FALSE(m->Quizzes().count(6));
    // A grade left without quizzes still gets its summary line, with zeros.
    for (int grade : {3, 4, 6})
        EXPECT_EQ(log.Count(LogLevel::Warning, Summary(grade, 0, 0)), 1) << grade;
    EXPECT_EQ(log.Count(LogLevel::Warning, Summary(5, 1, 0)), 1);
    // Five warnings are the four summaries and one invalid row, key 44, whose answer matches no
    // choice. Keys 41, 42 and 43 add none.
    EXPECT_EQ(Warnings(log), 5) << "empty answers and grades outside 3 to 6 are dropped silently";
}

TEST_F(SvDataInfoManagerTest, AMissingGradeSheetFailsTheImport) {
    // Built directly, without Grade5, because QuizBook() would add the missing sheet.
    XlsxWorkbook book =
        MakeDataInfoWorkbook({{"Grade3", {kHeader}}, {"Grade4", {kHeader}}, {"Grade6", {kHeader}}});
    SvDataInfoManager m;
    EXPECT_THROW(m.ImportExcelDatas(book), XlsxError);
}

// The second import finds the question already in the table, so the list stays at one quiz and the
// grade 6 counter, at index 3, becomes 1. Clear() empties the table but leaves the counters, so
// counts that start at zero need a new manager.
TEST_F(SvDataInfoManagerTest, RepeatCountersOutliveClearAndAddUpOverImports) {
    XlsxWorkbook book = QuizBook({{"Grade6", {Quiz(50, "OX", 6, 1, "q", "O", {"O", "X"})}}});
    SvDataInfoManager m;
    m.ImportExcelDatas(book);
    m.ImportExcelDatas(book);
    EXPECT_EQ(m.Quizzes().at(6).size(), 1u);
    EXPECT_EQ(m.OverlapQuizCount()[3], 1);
    m.Clear();
    EXPECT_TRUE(m.Quizzes().empty());
    EXPECT_EQ(m.OverlapQuizCount()[3], 1);
}

// ---- run-time load ----

std::shared_ptr<SvDataInfoManager> SampleManager() {
    std::vector<Row> g3, g4;
    // Six quizzes for each of two grades, told apart by the number in the question. Grade 3 gets
    // one for each of the stages 1 to 6, grade 4 alternates between stages 1 and 2.
    for (int i = 0; i < 6; ++i) {
        g3.push_back(Quiz(300 + i, "PICK", 3, 1 + i, "3학년 질문 " + std::to_string(i), "나",
                          {"가", "나", "다", "라"}));
        g4.push_back(Quiz(400 + i, "OX", 4, 1 + i % 2, "4학년 질문 " + std::to_string(i), "X", {"O", "X"}));
    }
    auto m = std::make_shared<SvDataInfoManager>();
    m->ImportExcelDatas(QuizBook({{"Grade3", g3}, {"Grade4", g4}}));
    return m;
}

// Compares the records by value and in order, not by pointer. Equal sizes together with each
// expected grade being found rule out extra grades. A failed ASSERT leaves only this function, so
// the calling test goes on.
void ExpectSameTable(const SvDataInfoManager::QuizMap& expected, const SvDataInfoManager::QuizMap& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (const auto& [grade, list] : expected) {
        ASSERT_TRUE(actual.count(grade)) << grade;
        const auto& other = actual.at(grade);
        ASSERT_EQ(list.size(), other.size()) << grade;
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_TRUE(*list[i] == *other[i]) << grade << "/" << i;
    }
}

TEST_F(SvDataInfoManagerTest, LoadAllRebuildsTheStoredTable) {
    auto stored = SampleManager();
    std::vector<std::uint8_t> bytes = KSerialization::Serialize(*stored);

    LogCapture log;
    EXPECT_TRUE(SvDataInfoManager::LoadAll(bytes));
    auto current = SvDataInfoManager::Instance();
    ASSERT_NE(current, nullptr) << "the first load makes a manager";
    ExpectSameTable(stored->Quizzes(), SvDataInfoManager::QuizDatas());
    EXPECT_EQ(current->OverlapQuizCount(), (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(log.Count(LogLevel::Info,
                        KLogger::ColorFormat(eLogColor::CYAN, "[DataInfoManager] ReadAllBinaryDataInfos:")),
              1);

    // A second load clears and refills the same manager.
    SvDataInfoManager other;
    // This table shares no grade with the first one, so records left over from the first load
    // would show up as a difference in size.
    other.ImportExcelDatas(QuizBook({{"Grade6", {Quiz(600, "OX", 6, 3, "하나뿐", "O", {"O", "X"})}}}));
    TextAsset asset(KSerialization::Serialize(other));
    asset.SetPath("DataInfo/QuizTable");
    EXPECT_TRUE(SvDataInfoManager::LoadAll(&asset));
    // The manager object itself is kept, so a pointer to it taken before the second load still
    // refers to the current one.
    EXPECT_EQ(SvDataInfoManager::Instance(), current);
    ExpectSameTable(other.Quizzes(), SvDataInfoManager::QuizDatas());
}

TEST_F(SvDataInfoManagerTest, ADataFileThatCannotBeLoadedLeavesAnEmptyTable) {
    std::vector<std::uint8_t> good = KSerialization::Serialize(*SampleManager());
    // The fixed seed gives the same noise bytes in each run, so a failure can be repeated.
    std::mt19937 random(11);
    std::vector<std::uint8_t> noise(4096);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(random());
    SvDataInfo_Quiz quiz;
    SvDataInfoTestOtherManager otherManager;

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"truncated",
         std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3))},
        {"random", noise},
        {"a quiz record", KSerialization::Serialize(quiz)},
        {"a manager of another class", KSerialization::Serialize(otherManager)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good load comes first in each round, so that an empty table afterwards shows that the
        // failed load cleared the old quizzes and did not merely find nothing.
        ASSERT_TRUE(SvDataInfoManager::LoadAll(good));
        ASSERT_FALSE(SvDataInfoManager::QuizDatas().empty());
        // Made anew in each round, after the good load, so that a message from an earlier case
        // cannot satisfy the check below.
        LogCapture log;
        EXPECT_FALSE(SvDataInfoManager::LoadAll(c.bytes));
        EXPECT_TRUE(SvDataInfoManager::QuizDatas().empty());
        EXPECT_NE(SvDataInfoManager::Instance(), nullptr);
        EXPECT_TRUE(log.Contains(
            "SvDataInfoManager::LoadAll - the quiz table cannot be loaded from the data file's bytes: "));
    }
    LogCapture log;
    // The cast picks the asset overload. A null asset is reported by an error line and a false
    // result, not by an exception.
    EXPECT_FALSE(SvDataInfoManager::LoadAll(static_cast<const TextAsset*>(nullptr)));
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "SvDataInfoManager::LoadAll - there is no data file; the quiz table stays empty"),
              1);
}

TEST_F(SvDataInfoManagerTest, EmptyRecordsInADataFileAreLeftOut) {
    auto stored = SampleManager();
    // Puts a null between the second and third of the six records. The load has to skip it and
    // keep the six real ones, and the warning gives the number skipped.
    stored->Quizzes().at(3).insert(stored->Quizzes().at(3).begin() + 2, nullptr);
    LogCapture log;
    EXPECT_TRUE(SvDataInfoManager::LoadAll(KSerialization::Serialize(*stored)));
    const auto& grade3 = SvDataInfoManager::QuizDatas().at(3);
    EXPECT_EQ(grade3.size(), 6u);
    for (const auto& quiz : grade3)
        EXPECT_NE(quiz, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning,
                        "SvDataInfoManager::CloneDataInfos - 1 empty quiz records were left out"),
              1);
}

TEST_F(SvDataInfoManagerTest, OnlyAnSvDataInfoManagerIsTheQuizTablesManager) {
    SvDataInfoManager m;
    // CloneDataInfos() accepts the base type, so a wrong class is only found at run time and is
    // answered with an exception.
    EXPECT_THROW(m.CloneDataInfos(SvDataInfoTestOtherManager()), std::invalid_argument);
    // Constructing a manager does not make it the current one, and with no current manager
    // QuizDatas() still returns a table, an empty one.
    EXPECT_EQ(SvDataInfoManager::Instance(), nullptr);
    EXPECT_TRUE(SvDataInfoManager::QuizDatas().empty());
    // Now there is a current manager, but of another class. Instance() gives null for it, and
    // QuizDatas() is empty as if there were none.
    KDataInfoManager::Create<SvDataInfoTestOtherManager>();
    EXPECT_EQ(SvDataInfoManager::Instance(), nullptr);
    EXPECT_TRUE(SvDataInfoManager::QuizDatas().empty());
}

} // namespace
} // namespace Kavro::Tests
