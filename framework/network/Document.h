// A marker a derived listener can put beside its handlers to name what they serve; the listener
// itself does not read it.
#pragma once

#include <string>
#include <utility>

namespace Kavro::Network {

class Document {
public:
    explicit Document(std::string name) : Name(std::move(name)) {}
    const std::string Name;
};

} // namespace Kavro::Network
