/*
 * Registers the character template's fields under their names and, on creation, copies the inline
 * abnormal values into the shared record.
 */
#include "match/talk/SvCharacterData.h"

#include "platform/ui/Image.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvCharacterData, "Kavro.Sorvane.SvCharacterData");

void SvCharacterData::Reflect(TypeBuilder<SvCharacterData>& type) {
    // The template's inline values of Abnormal land in abnormalSetting_ (see OnCreate).
    type.Base<SvBaseObject>()
        .Field("Abnormal", &SvCharacterData::abnormalSetting_)
        .Field("MoveRate", &SvCharacterData::MoveRate)
        .Field("CharacterImage", &SvCharacterData::CharacterImage)
        .Field("Talk", &SvCharacterData::Talk);
}

void SvCharacterData::OnCreate() {
    // An existing record is overwritten in place, so pointers already taken to it see the
    // template's values.
    if (!Abnormal) Abnormal = std::make_shared<SvAbnormal>();
    *Abnormal = abnormalSetting_;
}

} // namespace Kavro::Sorvane
