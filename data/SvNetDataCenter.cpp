#include "data/SvNetDataCenter.h"

#include <cstdint>

#include "framework/util/KLogger.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro::Sorvane {

// The selection's enumerations register here, beside the statics that hold them, so that
// they are linked in wherever the selection is.
KAVRO_REGISTER_TYPE(eGrade, "Kavro.Sorvane.eGrade")
    .EnumMember("Es1", eGrade::Es1)
    .EnumMember("Es2", eGrade::Es2)
    .EnumMember("Es3", eGrade::Es3)
    .EnumMember("Es4", eGrade::Es4)
    .EnumMember("Es5", eGrade::Es5)
    .EnumMember("Es6", eGrade::Es6)
    .EnumMember("Max", eGrade::Max);

KAVRO_REGISTER_TYPE(eMainStage, "Kavro.Sorvane.eMainStage")
    .EnumMember("None", eMainStage::None)
    .EnumMember("Stage1", eMainStage::Stage1)
    .EnumMember("Stage2", eMainStage::Stage2)
    .EnumMember("Stage3", eMainStage::Stage3)
    .EnumMember("Stage4", eMainStage::Stage4)
    .EnumMember("Stage5", eMainStage::Stage5)
    .EnumMember("Stage6", eMainStage::Stage6)
    .EnumMember("Max", eMainStage::Max);

KAVRO_REGISTER_TYPE(eSubStage, "Kavro.Sorvane.eSubStage")
    .EnumMember("None", eSubStage::None)
    .EnumMember("Stage1", eSubStage::Stage1)
    .EnumMember("Stage2", eSubStage::Stage2)
    .EnumMember("Stage3", eSubStage::Stage3)
    .EnumMember("Stage4", eSubStage::Stage4)
    .EnumMember("Stage5", eSubStage::Stage5)
    .EnumMember("Max", eSubStage::Max);

namespace {

struct LevelRow {
    std::int32_t Width, Height, UseFruitCount, MinDestroyCount, StoneCount, StoneSpawnRate;
};

// One row per main stage, shared by every grade that has levels. The last board is the
// largest but asks for groups of 3 again.
constexpr std::array<LevelRow, SvNetDataCenter::MainStageCount> LevelTable{{
    {6, 6, 3, 2, 3, 1},
    {8, 6, 4, 2, 3, 1},
    {8, 8, 4, 3, 4, 1},
    {10, 8, 5, 3, 5, 2},
    {11, 9, 5, 4, 6, 2},
    {13, 10, 6, 3, 7, 3},
}};

// Grades 3 to 6 (indices 2..5) play levels; grades 1 and 2 have none.
constexpr int FirstGradeWithLevels = static_cast<int>(eGrade::Es3);

constexpr Vector2 LevelOffset{0.0f, -1.0f};
constexpr std::int32_t LevelDestroyScore = 100;
constexpr std::int32_t LevelMaxGaugeScore = 50000;
constexpr std::array<float, 3> StarGoalRatios{0.2f, 0.4f, 0.7f};

// The ratio is applied in single precision and the result truncated: 0.7f * 50000 is just
// under 35000 in double precision but rounds to exactly 35000 as a float. Storing into a
// float first keeps the rounding even where intermediates are wider.
std::int32_t StarGoalScore(float ratio, std::int32_t maxGaugeScore) {
    const float score = ratio * static_cast<float>(maxGaugeScore);
    return static_cast<std::int32_t>(score);
}

template <class E>
bool InRange(E value, int count) {
    const auto i = static_cast<int>(value);
    return i >= 0 && i < count;
}

} // namespace

std::shared_ptr<SvNetData_User> SvNetDataCenter::User = std::make_shared<SvNetData_User>();
SvNetDataCenter::StageInfoTable SvNetDataCenter::StageInfos{};
eGrade SvNetDataCenter::Grade = eGrade::Es1;
eMainStage SvNetDataCenter::MainStage = eMainStage::Stage1;
eSubStage SvNetDataCenter::SubStage = eSubStage::Stage1;

void SvNetDataCenter::InitDatas() {
    GuestLogin();
}

void SvNetDataCenter::GuestLogin() {
    for (int g = 0; g < GradeCount; ++g) {
        for (int m = 0; m < MainStageCount; ++m) {
            for (int s = 0; s < SubStageCount; ++s) {
                auto info = std::make_shared<SvNetData_StageInfo>();
                info->IsLock = false;
                info->MainStage = m;
                info->SubStage = s;
                info->StarCount = 0;
                StageInfos[g][m][s] = std::move(info);
            }
        }
    }
    initLevelInfos();
}

void SvNetDataCenter::ResetStageInfo() {
    MainStage = eMainStage::None;
    SubStage = eSubStage::None;
}

std::shared_ptr<SvNetData_StageInfo> SvNetDataCenter::GetCurrentStageInfo() {
    // Main stage and sub stage are None between the lobby's start and the pupil's choice.
    if (!InRange(Grade, GradeCount) || !InRange(MainStage, MainStageCount) ||
        !InRange(SubStage, SubStageCount)) {
        KLogger::WriteWarning(
            "SvNetDataCenter::GetCurrentStageInfo - no stage at grade {0}, main stage {1}, sub "
            "stage {2}",
            static_cast<int>(Grade), static_cast<int>(MainStage), static_cast<int>(SubStage));
        return nullptr;
    }
    return StageInfos[static_cast<int>(Grade)][static_cast<int>(MainStage)][static_cast<int>(SubStage)];
}

std::shared_ptr<SvNetData_LevelInfo> SvNetDataCenter::GetCurrentLevelInfo() {
    auto stage = GetCurrentStageInfo();
    return stage ? stage->LevelInfo : nullptr;
}

void SvNetDataCenter::initLevelInfos() {
    for (int m = 0; m < MainStageCount; ++m) {
        const LevelRow& row = LevelTable[m];
        auto level = std::make_shared<SvNetData_LevelInfo>();
        level->Width = row.Width;
        level->Height = row.Height;
        level->Offset = LevelOffset;
        level->UseFruitCount = row.UseFruitCount;
        level->MinDestroyCount = row.MinDestroyCount;
        level->StoneCount = row.StoneCount;
        level->StoneSpawnRate = row.StoneSpawnRate;
        level->DestroyScore = LevelDestroyScore;
        level->MaxGaugeScore = LevelMaxGaugeScore;
        for (std::size_t i = 0; i < StarGoalRatios.size(); ++i)
            level->StarGoalScores[i] = StarGoalScore(StarGoalRatios[i], level->MaxGaugeScore);

        for (int g = FirstGradeWithLevels; g < GradeCount; ++g)
            for (int s = 0; s < SubStageCount; ++s)
                StageInfos[g][m][s]->LevelInfo = level;
    }
}

} // namespace Kavro::Sorvane
