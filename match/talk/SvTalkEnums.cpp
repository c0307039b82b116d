/*
 * Registers the enumerations with the type registry, pairing each value with a text name. The
 * names are written out by hand, so a value added to the header needs its own line here.
 */
#include "match/talk/SvTalkEnums.h"

#include "platform/core/TypeRegistry.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(eAbnormalType, "Kavro.Sorvane.eAbnormalType")
    .EnumMember("None", eAbnormalType::None)
    .EnumMember("Score", eAbnormalType::Score)
    .EnumMember("Timer", eAbnormalType::Timer)
    .EnumMember("Bomb", eAbnormalType::Bomb);
// Max is registered too, although 3 is one past the last character index.
KAVRO_REGISTER_TYPE(eCharacter, "Kavro.Sorvane.eCharacter")
    .EnumMember("C1", eCharacter::C1)
    .EnumMember("C2", eCharacter::C2)
    .EnumMember("C3", eCharacter::C3)
    .EnumMember("Max", eCharacter::Max);
KAVRO_REGISTER_TYPE(eDirection, "Kavro.Sorvane.eDirection")
    .EnumMember("Left", eDirection::Left)
    .EnumMember("Middle", eDirection::Middle)
    .EnumMember("Right", eDirection::Right)
    .EnumMember("Max", eDirection::Max);

} // namespace Kavro::Sorvane
