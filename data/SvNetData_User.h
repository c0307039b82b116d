// The logged-in player: filled by the lobby's login form and guest button.
#pragma once

#include <cstdint>
#include <string>

#include "data/SvNetData.h"

namespace Kavro::Sorvane {

class SvNetData_User : public SvNetData {
public:
    std::string UserID;
    std::string Password;
    std::string SchoolName;
    std::int32_t Grade = 0;
    std::string UserName;

    std::shared_ptr<KNetData> Clone() const override;
};

} // namespace Kavro::Sorvane
