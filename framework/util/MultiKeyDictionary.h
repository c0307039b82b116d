// A map from a first key to an inner map from a second key to a value: a two-level table that
// reads naturally as table[key1][key2].
#pragma once

#include <map>

namespace Kavro {

template <class T1, class T2, class T3>
class MultiKeyDictionary : public std::map<T1, std::map<T2, T3>> {
public:
    using Inner = std::map<T2, T3>;

    // The inner map under `key`, created empty and stored when absent.
    Inner& operator[](const T1& key) { return std::map<T1, Inner>::operator[](key); }

    // Whether there is an inner map under key1 that holds key2.
    bool ContainsKey(const T1& key1, const T2& key2) const {
        auto it = this->find(key1);
        return it != this->end() && it->second.contains(key2);
    }
};

} // namespace Kavro
