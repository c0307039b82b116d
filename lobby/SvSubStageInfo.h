// A sub stage button of the lobby, shown from its catalogue record.
#pragma once

#include <memory>

#include "lobby/SvMainStageInfo.h"

namespace Kavro::Sorvane {

class SvNetData_StageInfo;

class SvSubStageInfo : public SvMainStageInfo {
public:
    // Lock and stars of `netData`; nothing without a record.
    void InitInfo(const std::shared_ptr<SvNetData_StageInfo>& netData);
    using SvMainStageInfo::InitInfo;

    static void Reflect(TypeBuilder<SvSubStageInfo>& type);
};

} // namespace Kavro::Sorvane
