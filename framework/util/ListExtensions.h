// Small operations on lists (std::vector): appending without duplicates and resizing with a
// given filler element.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Kavro {

class ListExtensions {
public:
    // Appends `element` unless an equal element is already there; true when it appended.
    template <class T, class A>
    static bool AddUnique(std::vector<T, A>& list, const T& element) {
        if (std::find(list.begin(), list.end(), element) != list.end()) return false;
        list.push_back(element);
        return true;
    }

    // Drops elements from the end down to `size`, or appends copies of `element` up to `size`.
    template <class T, class A>
    static void Resize(std::vector<T, A>& list, std::size_t size, const T& element) {
        if (size < list.size()) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(size), list.end());
        } else if (size > list.size()) {
            list.reserve(size);
            list.insert(list.end(), size - list.size(), element);
        }
    }
};

} // namespace Kavro
