/*
 * Registers SvAbnormal with the type registry and gives its five fields the names they carry
 * there; it holds no behaviour of its own.
 */
#include "match/talk/SvAbnormal.h"

#include "platform/core/TypeRegistry.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvAbnormal, "Kavro.Sorvane.SvAbnormal")
    .Field("abnormalType", &SvAbnormal::abnormalType)
    .Field("Duration", &SvAbnormal::Duration)
    .Field("CurrentStackCount", &SvAbnormal::CurrentStackCount)
    .Field("MaxStackCount", &SvAbnormal::MaxStackCount)
    .Field("Param", &SvAbnormal::Param);

} // namespace Kavro::Sorvane
