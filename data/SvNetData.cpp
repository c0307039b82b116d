/*
 * Registers the base record and clones it; a derived record must override Clone to keep its own
 * fields.
 */
#include "data/SvNetData.h"

#include "platform/core/TypeRegistry.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvNetData, "Kavro.Sorvane.SvNetData").Base<KNetData>();

std::shared_ptr<KNetData> SvNetData::Clone() const {
    return std::make_shared<SvNetData>(*this);
}

} // namespace Kavro::Sorvane
