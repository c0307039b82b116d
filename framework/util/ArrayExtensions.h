// Emptiness test for arrays that may be missing: a null pointer, or a container (std::vector,
// std::array, std::span) of length 0.
#pragma once

#include <cstddef>
#include <ranges>

namespace Kavro {

class ArrayExtensions {
public:
    static bool IsNullOrEmpty(std::nullptr_t) { return true; }

    template <std::ranges::sized_range Array>
    static bool IsNullOrEmpty(const Array* array) {
        return array == nullptr || std::ranges::empty(*array);
    }

    template <std::ranges::sized_range Array>
    static bool IsNullOrEmpty(const Array& array) {
        return std::ranges::empty(array);
    }
};

} // namespace Kavro
