// Small operations on maps (std::map, std::unordered_map and anything shaped like them) that
// read and change entries without the caller checking for the key first.
#pragma once

#include <utility>
#include <vector>

namespace Kavro {

class DictionaryExtensions {
public:
    // The value under `key`, or `defValue` when the key is absent.
    template <class Map>
    static typename Map::mapped_type GetValue(const Map& dic, const typename Map::key_type& key,
                                              const typename Map::mapped_type& defValue) {
        auto it = dic.find(key);
        return it != dic.end() ? it->second : defValue;
    }

    // Sets or replaces the value under `key`.
    template <class Map, class V>
    static void SetValue(Map& dic, const typename Map::key_type& key, V&& value) {
        dic.insert_or_assign(key, std::forward<V>(value));
    }

    // Adds the entry when the key is absent; an existing value stays.
    template <class Map, class V>
    static void TryAdd(Map& dic, const typename Map::key_type& key, V&& value) {
        dic.try_emplace(key, std::forward<V>(value));
    }

    // Removes the entry when the key is present; nothing otherwise.
    template <class Map>
    static void TryRemove(Map& dic, const typename Map::key_type& key) {
        dic.erase(key);
    }

    // Removes every entry whose value satisfies `predicate`. The keys are collected first so the
    // predicate never sees a map that is being changed.
    template <class Map, class Predicate>
    static void RemoveAll(Map& dic, Predicate predicate) {
        std::vector<typename Map::key_type> keys;
        for (const auto& [key, value] : dic)
            if (predicate(value)) keys.push_back(key);
        for (const auto& key : keys)
            dic.erase(key);
    }
};

} // namespace Kavro
