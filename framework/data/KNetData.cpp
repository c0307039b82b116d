/*
 * Registers the base record and its id by name, clones through the copy constructor, and
 * serialises no bytes.
 */
#include "framework/data/KNetData.h"

#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(KNetData, "Kavro.KNetData").Field("Guid", &KNetData::Guid);

std::shared_ptr<KNetData> KNetData::Clone() const {
    return std::make_shared<KNetData>(*this);
}

void KNetData::Read(BinaryReader&) {}

void KNetData::Write(BinaryWriter&) const {}

} // namespace Kavro
