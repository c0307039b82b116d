// The button that answered a message box, reported with the "CloseWindow" entity event.
#pragma once

#include <cstdint>

namespace Kavro {

enum class eMessageBoxButton : std::int32_t {
    OK = 0,
    YES = 1,
    NO = 2,
};

} // namespace Kavro
