// The name of an event as the hub's operations take it: any text, but never none. It is a view
// of the caller's text for the duration of one call.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace Kavro {

class KEventName {
public:
    KEventName(const std::string& name) : _name(name) {}
    KEventName(std::string_view name) : _name(name) {}
    KEventName(const char* name) {
        if (!name) throw std::invalid_argument("KEventHandler: the event name cannot be null.");
        _name = name;
    }

    std::string_view View() const { return _name; }

private:
    std::string_view _name;
};

} // namespace Kavro
