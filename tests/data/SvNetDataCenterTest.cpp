/*
 * Exercises the static catalogue of SvNetDataCenter, a 6 x 6 x 5 table of stage records indexed by
 * grade, main stage and sub-stage, and the selection that points at one cell of it. The fixture
 * empties the table around each test, so a test that needs records calls InitDatas first, then
 * sets the selection, then asks for the current stage or level. The level is reached through the
 * stage record, and a selection that leads to no record gives null for both. The last tests pin
 * down what ResetStageInfo and GuestLogin replace and what they keep.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "data/SvNetDataCenter.h"
#include "platform/core/Log.h"

namespace Kavro::Sorvane {
namespace {

using Center = SvNetDataCenter;

// The catalogue and the selection are process-wide; every test starts from the state the
// game has before the root builds the catalogue.
class SvNetDataCenterTest : public testing::Test {
protected:
    // Resetting on both sides means a failed ASSERT, which leaves the test body early, can't hand
    // its catalogue to whatever runs next in the process.
    void SetUp() override { ResetStatics(); }
    void TearDown() override { ResetStatics(); }

    // The selection goes back to 0,0,0, which is in range. A null stage before InitDatas therefore
    // comes from the empty cell and not from a range check.
    static void ResetStatics() {
        Center::User = std::make_shared<SvNetData_User>();
        Center::StageInfos = {};
        Center::Grade = eGrade::Es1;
        Center::MainStage = eMainStage::Stage1;
        Center::SubStage = eSubStage::Stage1;
    }

    // Casts without checking, so case tables can hold values that no enumerator has, such as grade
    // -1 or 100.
    static void Select(int g, int m, int s) {
        Center::Grade = static_cast<eGrade>(g);
        Center::MainStage = static_cast<eMainStage>(m);
        Center::SubStage = static_cast<eSubStage>(s);
    }
};

TEST_F(SvNetDataCenterTest, InitDatasBuildsOneFreshUnlockedRecordPerStage) {
    Center::InitDatas();
    // Holds addresses: if two cells shared one record, the set would end up smaller than 180.
    std::set<const SvNetData_StageInfo*> distinct;
    for (int g = 0; g < 6; ++g)
        for (int m = 0; m < 6; ++m)
            for (int s = 0; s < 5; ++s) {
                const auto& info = Center::StageInfos[g][m][s];
                ASSERT_NE(info, nullptr) << g << "," << m << "," << s;
                EXPECT_FALSE(info->IsLock) << g << "," << m << "," << s;
                EXPECT_EQ(info->MainStage, m);
                EXPECT_EQ(info->SubStage, s);
                EXPECT_EQ(info->StarCount, 0);
                distinct.insert(info.get());
            }
    EXPECT_EQ(distinct.size(), 6u * 6u * 5u);
}

TEST_F(SvNetDataCenterTest, LevelsAreSharedAcrossSubStagesAndGradesThreeToSix) {
    Center::InitDatas();
    std::set<const SvNetData_LevelInfo*> perMainStage;
    for (int m = 0; m < 6; ++m) {
        // Grade index 2, sub-stage 0 serves as the reference cell; the loops below compare
        // pointers with it, so equal but separate levels would fail.
        const auto level = Center::StageInfos[2][m][0]->LevelInfo;
        ASSERT_NE(level, nullptr) << "main stage " << m;
        perMainStage.insert(level.get());
        for (int s = 0; s < 5; ++s) {
            for (int g = 2; g < 6; ++g)
                EXPECT_EQ(Center::StageInfos[g][m][s]->LevelInfo, level) << g << "," << m << "," << s;
            // The first two grades have stage records without a level, so a null level is a normal
            // result even for a valid stage.
            for (int g = 0; g < 2; ++g)
                EXPECT_EQ(Center::StageInfos[g][m][s]->LevelInfo, nullptr) << g << "," << m << "," << s;
        }
    }
    EXPECT_EQ(perMainStage.size(), 6u) << "each main stage has a level of its own";
}

TEST_F(SvNetDataCenterTest, LevelTableRowsAndCommonValues) {
    struct Row {
        int Width, Height, UseFruitCount, MinDestroyCount, StoneCount, StoneSpawnRate;
    };
    // The row number is the main stage index. Values are read at grade 5, sub-stage 4, the far end
    // from the reference cell of the sharing test.
    const std::vector<Row> table{
        {6, 6, 3, 2, 3, 1},  {8, 6, 4, 2, 3, 1},  {8, 8, 4, 3, 4, 1},
        {10, 8, 5, 3, 5, 2}, {11, 9, 5, 4, 6, 2}, {13, 10, 6, 3, 7, 3},
    };
    Center::InitDatas();
    for (int m = 0; m < 6; ++m) {
        SCOPED_TRACE(testing::Message() << "main stage index " << m);
        const auto level = Center::StageInfos[5][m][4]->LevelInfo;
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->Width, table[m].Width);
        EXPECT_EQ(level->Height, table[m].Height);
        EXPECT_EQ(level->UseFruitCount, table[m].UseFruitCount);
        EXPECT_EQ(level->MinDestroyCount, table[m].MinDestroyCount);
        EXPECT_EQ(level->StoneCount, table[m].StoneCount);
        EXPECT_EQ(level->StoneSpawnRate, table[m].StoneSpawnRate);
        EXPECT_EQ(level->Offset, Vector2(0.0f, -1.0f));
        EXPECT_EQ(level->DestroyScore, 100);
        // The star goals below stand at 20 %, 40 % and 70 % of this score.
        EXPECT_EQ(level->MaxGaugeScore, 50000);
        // 70 % of 50000 is 35000 only when worked out in single precision.
        EXPECT_EQ(level->StarGoalScores, (std::array<std::int32_t, 3>{10000, 20000, 35000}));
        EXPECT_EQ(level->Guid, 0);
    }
}

TEST_F(SvNetDataCenterTest, CurrentStageAndLevelFollowTheSelection) {
    Center::InitDatas();
    struct Case {
        int g, m, s;
        bool hasLevel;
    };
    // A level is expected from grade index 2 upwards: {1, 5, 4} is the last cell without one and
    // {2, 0, 0} the first with one.
    const std::vector<Case> cases{
        {0, 0, 0, false}, {1, 5, 4, false}, {2, 0, 0, true},
        {3, 3, 2, true},  {5, 5, 4, true},  {4, 1, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.g << "," << c.m << "," << c.s);
        Select(c.g, c.m, c.s);
        const auto stage = Center::GetCurrentStageInfo();
        // Compares pointers: the getter hands out the catalogue's own record, so a change made
        // through it shows in the table.
        EXPECT_EQ(stage, Center::StageInfos[c.g][c.m][c.s]);
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->MainStage, c.m);
        EXPECT_EQ(stage->SubStage, c.s);
        EXPECT_EQ(Center::GetCurrentLevelInfo(), stage->LevelInfo);
        EXPECT_EQ(Center::GetCurrentLevelInfo() != nullptr, c.hasLevel);
    }
}

// Enumerator names count from one and indices from zero, so Stage4 reads the fourth row of the
// level table, {10, 8, 5, 3, 5, 2}.
TEST_F(SvNetDataCenterTest, MainStageFourPlaysATenByEightBoard) {
    Center::InitDatas();
    Center::Grade = eGrade::Es4;
    Center::MainStage = eMainStage::Stage4; // index 3
    Center::SubStage = eSubStage::Stage2;
    const auto level = Center::GetCurrentLevelInfo();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Width, 10);
    EXPECT_EQ(level->Height, 8);
    EXPECT_EQ(level->UseFruitCount, 5);
    EXPECT_EQ(level->MinDestroyCount, 3);
    EXPECT_EQ(level->StoneCount, 5);
    EXPECT_EQ(level->StoneSpawnRate, 2);
}

TEST_F(SvNetDataCenterTest, SelectionOutOfRangeGivesNoStageAndALogLine) {
    Center::InitDatas();
    struct Case {
        int g, m, s;
    };
    // The single-fault cases put one index just below zero or just past its end while the others
    // stay valid, so each bound is tested alone. The sub-stage bound is 5, where grade and main
    // stage have 6.
    const std::vector<Case> cases{
        {2, -1, -1}, // after ResetStageInfo
        {2, 0, -1},  {2, -1, 0}, {6, 0, 0}, {-1, 0, 0}, {2, 6, 0}, {2, 0, 5}, {100, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.g << "," << c.m << "," << c.s);
        Select(c.g, c.m, c.s);
        // A new capture for each case, so a line logged for an earlier selection can't satisfy
        // this one.
        LogCapture log;
        EXPECT_EQ(Center::GetCurrentStageInfo(), nullptr);
        EXPECT_EQ(Center::GetCurrentLevelInfo(), nullptr);
        EXPECT_TRUE(log.Contains("SvNetDataCenter::GetCurrentStageInfo")) << "the fault is reported";
    }
}

TEST_F(SvNetDataCenterTest, BeforeInitDatasThereIsNoStageAndAnEmptyUser) {
    ASSERT_NE(Center::User, nullptr);
    EXPECT_TRUE(Center::User->UserID.empty());
    EXPECT_EQ(Center::GetCurrentStageInfo(), nullptr);
    EXPECT_EQ(Center::GetCurrentLevelInfo(), nullptr);
}

TEST_F(SvNetDataCenterTest, ResetStageInfoClearsMainAndSubStageOnly) {
    Center::InitDatas();
    // None of these values is zero or None, so a field that was reset, or wrongly kept, can be
    // told apart afterwards.
    Select(3, 2, 1);
    Center::ResetStageInfo();
    EXPECT_EQ(Center::Grade, eGrade::Es4);
    EXPECT_EQ(Center::MainStage, eMainStage::None);
    EXPECT_EQ(Center::SubStage, eSubStage::None);
    LogCapture log;
    EXPECT_EQ(Center::GetCurrentStageInfo(), nullptr);
}

TEST_F(SvNetDataCenterTest, GuestLoginAfterPlayReplacesEveryRecordAndLevel) {
    Center::InitDatas();
    Center::User->UserID = "guest";
    Center::User->Password = "guest";
    // Kept to compare identity later: the login has to leave this very object in place, not an
    // equal copy.
    const auto user = Center::User;
    Select(3, 2, 1);

    // Whatever the old records were turned into, the new catalogue starts fresh.
    const Center::StageInfoTable old = Center::StageInfos;
    // The copied table shares the records with the catalogue, so the edits below reach both. It
    // also keeps the old records alive, so a new record can't land on a freed address and blur the
    // pointer comparisons.
    std::set<const SvNetData_LevelInfo*> oldLevels;
    for (auto& grade : old)
        for (auto& main : grade)
            for (auto& info : main) {
                info->IsLock = true;
                info->StarCount = 3;
                // Grades 0 and 1 have no level. The others share theirs, so the same level is
                // visited many times and the set ends with one entry per main stage.
                if (info->LevelInfo) {
                    oldLevels.insert(info->LevelInfo.get());
                    info->LevelInfo->Width = 99;
                }
            }

    Center::GuestLogin();

    for (int g = 0; g < 6; ++g)
        for (int m = 0; m < 6; ++m)
            for (int s = 0; s < 5; ++s) {
                SCOPED_TRACE(testing::Message() << g << "," << m << "," << s);
                const auto& info = Center::StageInfos[g][m][s];
                ASSERT_NE(info, nullptr);
                EXPECT_NE(info, old[g][m][s]);
                EXPECT_FALSE(info->IsLock);
                EXPECT_EQ(info->StarCount, 0);
                if (g >= 2) {
                    ASSERT_NE(info->LevelInfo, nullptr);
                    EXPECT_EQ(oldLevels.count(info->LevelInfo.get()), 0u);
                    // 99 is no width of the level table, so finding it would mean an edited level
                    // was carried over.
                    EXPECT_NE(info->LevelInfo->Width, 99);
                } else {
                    EXPECT_EQ(info->LevelInfo, nullptr);
                }
            }
    // The old records are still whole for whoever holds them.
    EXPECT_EQ(old[3][2][1]->StarCount, 3);
    // The player and the selection are left alone.
    EXPECT_EQ(Center::User, user);
    EXPECT_EQ(Center::User->UserID, "guest");
    EXPECT_EQ(Center::GetCurrentStageInfo(), Center::StageInfos[3][2][1]);
}

} // namespace
} // namespace Kavro::Sorvane
