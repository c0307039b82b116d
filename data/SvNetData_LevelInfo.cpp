/*
 * Registers the board rules under their field names and clones them as a complete
 * SvNetData_LevelInfo behind a base pointer.
 */
#include "data/SvNetData_LevelInfo.h"

#include "platform/core/TypeRegistry.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvNetData_LevelInfo, "Kavro.Sorvane.SvNetData_LevelInfo")
    .Base<SvNetData>()
    .Field("Width", &SvNetData_LevelInfo::Width)
    .Field("Height", &SvNetData_LevelInfo::Height)
    .Field("Offset", &SvNetData_LevelInfo::Offset)
    .Field("UseFruitCount", &SvNetData_LevelInfo::UseFruitCount)
    .Field("MinDestroyCount", &SvNetData_LevelInfo::MinDestroyCount)
    .Field("StoneCount", &SvNetData_LevelInfo::StoneCount)
    .Field("StoneSpawnRate", &SvNetData_LevelInfo::StoneSpawnRate)
    .Field("DestroyScore", &SvNetData_LevelInfo::DestroyScore)
    .Field("StarGoalScores", &SvNetData_LevelInfo::StarGoalScores)
    .Field("MaxGaugeScore", &SvNetData_LevelInfo::MaxGaugeScore);

// The fields declared in this class are plain values, so changing the copy's StarGoalScores leaves
// the original alone, which matters because many stages can point to one level.
std::shared_ptr<KNetData> SvNetData_LevelInfo::Clone() const {
    return std::make_shared<SvNetData_LevelInfo>(*this);
}

} // namespace Kavro::Sorvane
