// The status texts a REST service puts first in its answers; the empty text means success.
#pragma once

#include <string_view>

namespace Kavro::Network {

struct KApiReturnStatus {
    KApiReturnStatus() = delete;
    static constexpr std::string_view OK = "";
    static constexpr std::string_view NotSupported = "NotSupported";
    static constexpr std::string_view Error = "Error";
    static constexpr std::string_view Wrong = "Wrong";
    static constexpr std::string_view Invalid_ID = "Invalid_ID";
    static constexpr std::string_view Invalid_Password = "Invalid_Password";
    static constexpr std::string_view Invalid_2ndPassword = "Invalid_2ndPassword";
    static constexpr std::string_view Exists = "Exists";
    static constexpr std::string_view NotExists = "NotExists";
};

} // namespace Kavro::Network
