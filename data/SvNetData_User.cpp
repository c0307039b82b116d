/*
 * Registers the player's fields by name and clones the record.
 */
#include "data/SvNetData_User.h"

#include "platform/core/TypeRegistry.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvNetData_User, "Kavro.Sorvane.SvNetData_User")
    .Base<SvNetData>()
    .Field("UserID", &SvNetData_User::UserID)
    .Field("Password", &SvNetData_User::Password)
    .Field("SchoolName", &SvNetData_User::SchoolName)
    .Field("Grade", &SvNetData_User::Grade)
    .Field("UserName", &SvNetData_User::UserName);

// The copy owns its strings, so later edits to the player do not show in it.
std::shared_ptr<KNetData> SvNetData_User::Clone() const {
    return std::make_shared<SvNetData_User>(*this);
}

} // namespace Kavro::Sorvane
