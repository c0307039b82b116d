// The failure of a folder operation whose source folder does not exist.
#pragma once

#include <stdexcept>
#include <string>

namespace Kavro {

class KDirectoryNotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Kavro
