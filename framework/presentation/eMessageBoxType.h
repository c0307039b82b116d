// Which buttons the shared message box shows.
#pragma once

#include <cstdint>

namespace Kavro {

enum class eMessageBoxType : std::int32_t {
    None = 0,  // no button: an error message
    OK = 1,    // OK
    YESNO = 2, // YES and NO
};

} // namespace Kavro
