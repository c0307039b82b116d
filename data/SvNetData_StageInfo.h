// One stage of the catalogue: its lock, its place, its stars and the board rules it plays.
#pragma once

#include <cstdint>
#include <memory>

#include "data/SvNetData.h"
#include "data/SvNetData_LevelInfo.h"

namespace Kavro::Sorvane {

class SvNetData_StageInfo : public SvNetData {
public:
    // The stage cannot be chosen.
    bool IsLock = false;
    // Main stage index 0..5 of this record.
    std::int32_t MainStage = 0;
    // Sub stage index 0..4 of this record.
    std::int32_t SubStage = 0;
    // Stars earned, 0..3.
    std::int32_t StarCount = 0;
    // Shared with the other stages that play the same level; none where a grade has no levels.
    std::shared_ptr<SvNetData_LevelInfo> LevelInfo;

    // The copy shares LevelInfo with this record.
    std::shared_ptr<KNetData> Clone() const override;
};

} // namespace Kavro::Sorvane
