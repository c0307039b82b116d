// The game's base record: every record of the stage catalogue and the player derives from it.
#pragma once

#include "framework/data/KNetData.h"

namespace Kavro::Sorvane {

class SvNetData : public KNetData {
public:
    std::shared_ptr<KNetData> Clone() const override;
};

} // namespace Kavro::Sorvane
