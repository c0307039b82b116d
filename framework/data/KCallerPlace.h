// The place a function was called from, as a defaulted argument captures it:
//     void Step(KCallerPlace caller = KCallerPlace::current());
// It is std::source_location where the compiler provides one. Clang 14 (the fuzz build) has none
// with this standard library; there the place knows only the bare function name.
#pragma once

#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace Kavro {

#if defined(__cpp_lib_source_location)
using KCallerPlace = std::source_location;
#else
class KCallerPlace {
public:
    static constexpr KCallerPlace current(const char* function = __builtin_FUNCTION()) noexcept {
        KCallerPlace place;
        place.function_ = function;
        return place;
    }
    constexpr const char* function_name() const noexcept { return function_; }

private:
    const char* function_ = "";
};
#endif

} // namespace Kavro
