/*
 * Shows a catalogue record on a sub stage button by handing its lock flag and star count to the
 * base overload; null changes nothing.
 */
#include "lobby/SvSubStageInfo.h"

#include "data/SvNetData_StageInfo.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvSubStageInfo, "Kavro.Sorvane.SvSubStageInfo");

void SvSubStageInfo::Reflect(TypeBuilder<SvSubStageInfo>& type) {
    // Button and StarImages come with the base.
    type.Base<SvMainStageInfo>();
}

void SvSubStageInfo::InitInfo(const std::shared_ptr<SvNetData_StageInfo>& netData) {
    if (!netData) return;
    InitInfo(netData->IsLock, netData->StarCount);
}

} // namespace Kavro::Sorvane
