// Operations over any sequence (a C++ range): visiting, smallest and largest by a key, set
// difference and intersection under a two-argument test, and searching by a predicate.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ranges>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/util/PredicateComparer.h"

namespace Kavro {

class SequenceExtensions {
public:
    // Calls `action` on every element, in order.
    template <std::ranges::input_range R, class Action>
    static void ForEach(R&& items, Action action) {
        for (auto&& item : items)
            action(item);
    }

    // The first element with the smallest key; none for an empty sequence.
    template <std::ranges::input_range R, class Selector>
    static std::optional<std::ranges::range_value_t<R>> MinBy(R&& source, Selector propSelector) {
        return PickBy(source, propSelector, [](const auto& key, const auto& best) { return key < best; });
    }

    // The last element with the largest key; none for an empty sequence.
    template <std::ranges::input_range R, class Selector>
    static std::optional<std::ranges::range_value_t<R>> MaxBy(R&& source, Selector propSelector) {
        return PickBy(source, propSelector, [](const auto& key, const auto& best) { return !(key < best); });
    }

    // The distinct elements of listA for which no element of listB passes test(a, b). Distinct
    // means under the same test: a later element equal to one already kept is left out.
    template <std::ranges::input_range RA, std::ranges::input_range RB, class Test>
    static std::vector<std::ranges::range_value_t<RA>> Except(const RA& listA, const RB& listB, Test test) {
        using T = std::ranges::range_value_t<RA>;
        const PredicateComparer<T> comparer(std::function<bool(const T&, const T&)>(std::move(test)));
        return Filter(listA, listB, comparer, false);
    }

    // The distinct elements of listA for which some element of listB passes test(a, b).
    template <std::ranges::input_range RA, std::ranges::input_range RB, class Test>
    static std::vector<std::ranges::range_value_t<RA>> Intersect(const RA& listA, const RB& listB,
                                                                 Test test) {
        using T = std::ranges::range_value_t<RA>;
        const PredicateComparer<T> comparer(std::function<bool(const T&, const T&)>(std::move(test)));
        return Filter(listA, listB, comparer, true);
    }

    // The 0-based position of the first element that satisfies `predicate`, -1 when none does.
    // An empty function object (or null function pointer) fails with std::invalid_argument.
    template <std::ranges::input_range R, class Predicate>
    static int FindIndex(const R& items, const Predicate& predicate) {
        if (IsMissing(predicate)) throw std::invalid_argument("FindIndex: 'predicate' must not be empty");
        int index = 0;
        for (auto&& item : items) {
            if (predicate(item)) return index;
            ++index;
        }
        return -1;
    }
    // The same over a sequence that may be missing: a null `items` fails with std::invalid_argument.
    template <std::ranges::input_range R, class Predicate>
    static int FindIndex(const R* items, const Predicate& predicate) {
        if (items == nullptr) throw std::invalid_argument("FindIndex: 'items' must not be null");
        return FindIndex(*items, predicate);
    }

private:
    template <class F>
    struct IsStdFunction : std::false_type {};
    template <class Signature>
    struct IsStdFunction<std::function<Signature>> : std::true_type {};

    // Only function pointers and std::function can be missing; any other callable is present.
    template <class F>
    static bool IsMissing(const F& f) {
        if constexpr (std::is_pointer_v<F> || IsStdFunction<F>::value)
            return !f;
        else
            return false;
    }

    template <class R, class Selector, class Better>
    static std::optional<std::ranges::range_value_t<R>> PickBy(R& source, Selector& select, Better better) {
        using T = std::ranges::range_value_t<R>;
        using Key = std::decay_t<std::invoke_result_t<Selector&, const T&>>;
        std::optional<T> best;
        std::optional<Key> bestKey;
        for (auto&& item : source) {
            Key key = std::invoke(select, std::as_const(item));
            if (!bestKey || better(key, *bestKey)) {
                best = item;
                bestKey = std::move(key);
            }
        }
        return best;
    }

    template <class RA, class RB, class T>
    static std::vector<T> Filter(const RA& listA, const RB& listB, const PredicateComparer<T>& comparer,
                                 bool keepMatches) {
        std::vector<T> result;
        for (const auto& a : listA) {
            bool matched = false;
            for (const auto& b : listB)
                if (comparer.Equals(a, b)) {
                    matched = true;
                    break;
                }
            if (matched != keepMatches) continue;
            bool seen = false;
            for (const T& kept : result)
                if (comparer.Equals(kept, a)) {
                    seen = true;
                    break;
                }
            if (!seen) result.push_back(a);
        }
        return result;
    }
};

} // namespace Kavro
