/*
 * Registers a stage record, including its link to the level it plays, and clones it.
 */
#include "data/SvNetData_StageInfo.h"

#include "platform/core/TypeRegistry.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvNetData_StageInfo, "Kavro.Sorvane.SvNetData_StageInfo")
    .Base<SvNetData>()
    .Field("IsLock", &SvNetData_StageInfo::IsLock)
    .Field("MainStage", &SvNetData_StageInfo::MainStage)
    .Field("SubStage", &SvNetData_StageInfo::SubStage)
    .Field("StarCount", &SvNetData_StageInfo::StarCount)
    .Field("LevelInfo", &SvNetData_StageInfo::LevelInfo);

// Lock and stars become independent in the copy, but a change made through its LevelInfo reaches
// every stage sharing that level.
std::shared_ptr<KNetData> SvNetData_StageInfo::Clone() const {
    return std::make_shared<SvNetData_StageInfo>(*this);
}

} // namespace Kavro::Sorvane
