// A call set up in a scene file: a method of a component, found by name through the type
// registry, with its arguments as JSON values (buttons keep a list of these for their clicks).
//
// In a file: {"target": "Canvas/Popup/Continue", "component": "Kavro.Sorvane.SvScene_MainGame",
//             "method": "OnClick_Continue", "args": [2]}
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace Kavro {

struct MethodBinding {
    Handle<Component> target;
    std::string method;
    std::vector<nlohmann::json> args;

    // Calls the method on the target, converting each argument to its parameter's type (int,
    // float, double, bool, text, 64-bit int). Of several methods of that name, the first whose
    // parameters the arguments fit is called. False, with a log line, when the target is gone,
    // the method is missing or the arguments fit none; an error raised by the method itself
    // reaches the caller.
    bool Invoke() const;
};

} // namespace Kavro
