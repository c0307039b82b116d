// Base of objects that copy themselves through a base pointer: a derived type implements Clone
// and returns a new copy of its own kind.
#pragma once

#include <memory>

namespace Kavro {

class Prototype {
public:
    virtual ~Prototype() = default;
    virtual std::unique_ptr<Prototype> Clone() const = 0;

protected:
    Prototype() = default;
    Prototype(const Prototype&) = default;
    Prototype& operator=(const Prototype&) = default;
};

} // namespace Kavro
