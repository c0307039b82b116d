// An equality comparer built from a two-argument test. Every value hashes to 0, so a hashing
// container that uses it compares each pair with the test.
//
// It also serves directly as the hasher and the key-equality of std::unordered_set/map:
//     PredicateComparer<Item> byId([](const Item& a, const Item& b) { return a.Id == b.Id; });
//     std::unordered_set<Item, PredicateComparer<Item>, PredicateComparer<Item>> set(0, byId, byId);
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <utility>

namespace Kavro {

template <class T>
class PredicateComparer {
public:
    explicit PredicateComparer(std::function<bool(const T&, const T&)> expression)
        : _expression(std::move(expression)) {
        if (!_expression) throw std::invalid_argument("PredicateComparer: expression must not be empty");
    }

    bool Equals(const T& x, const T& y) const { return _expression(x, y); }
    int GetHashCode(const T& obj) const { return 0; }

    bool operator()(const T& x, const T& y) const { return Equals(x, y); }
    std::size_t operator()(const T& obj) const { return 0; }

private:
    std::function<bool(const T&, const T&)> _expression;
};

} // namespace Kavro
