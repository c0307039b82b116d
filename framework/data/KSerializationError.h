// The failure of storing or rebuilding an object: broken or truncated data, a class the
// reader does not know, a value that does not fit its field, a field that cannot be stored.
#pragma once

#include <stdexcept>
#include <string>

namespace Kavro {

class KSerializationError : public std::runtime_error {
public:
    explicit KSerializationError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace Kavro
