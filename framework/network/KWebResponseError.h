// A REST answer that could not be read: not JSON, not the expected array, or nested too deep.
#pragma once

#include <stdexcept>
#include <string>

namespace Kavro::Network {

class KWebResponseError : public std::runtime_error {
public:
    explicit KWebResponseError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace Kavro::Network
