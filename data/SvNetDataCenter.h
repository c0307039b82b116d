// The game's store of the player and the stage catalogue: who is logged in, which grade,
// main stage and sub stage are chosen, every stage record, and the level each stage plays.
#pragma once

#include <array>
#include <memory>

#include "data/SvNetData_LevelInfo.h"
#include "data/SvNetData_StageInfo.h"
#include "data/SvNetData_User.h"
#include "data/SvStageEnums.h"

namespace Kavro::Sorvane {

class SvNetDataCenter {
public:
    static constexpr int GradeCount = static_cast<int>(eGrade::Max);
    static constexpr int MainStageCount = static_cast<int>(eMainStage::Max);
    static constexpr int SubStageCount = static_cast<int>(eSubStage::Max);

    // Indexed [grade][main stage][sub stage].
    using StageInfoTable = std::array<
        std::array<std::array<std::shared_ptr<SvNetData_StageInfo>, SubStageCount>, MainStageCount>,
        GradeCount>;

    static std::shared_ptr<SvNetData_User> User;
    // Every entry is empty until InitDatas.
    static StageInfoTable StageInfos;
    static eGrade Grade;
    static eMainStage MainStage;
    static eSubStage SubStage;

    // Builds the catalogue at start-up; the same as GuestLogin.
    static void InitDatas();
    // Replaces every stage record and every level with fresh ones: all stages unlocked,
    // no stars.
    static void GuestLogin();
    // Clears the main stage and sub stage choice (to None).
    static void ResetStageInfo();
    // The record of the chosen stage; none while the choice is out of range (nothing chosen
    // yet) or before the catalogue is built.
    static std::shared_ptr<SvNetData_StageInfo> GetCurrentStageInfo();
    // The level of the chosen stage; none when there is no such stage or it has no level
    // (grades 1 and 2).
    static std::shared_ptr<SvNetData_LevelInfo> GetCurrentLevelInfo();

private:
    static void initLevelInfos();
};

} // namespace Kavro::Sorvane
