#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace Kavro {

// Loads a shared library by name when first needed and finds its functions. The libraries stay
// loaded for the rest of the process. Errors keep the first failure: a later one never
// overwrites an error already set.
class LibraryLoader {
public:
    // The first of `names` that loads, or null with `error` set (when still empty) to
    // "cannot load <label>: <why>".
    static void* Open(std::initializer_list<const char*> names, std::string_view label, std::string& error);

    // The symbol `name` in `library`, or null with `error` set (when still empty) to
    // "<owner> has no <name>".
    static void* Find(void* library, const char* name, std::string_view owner, std::string& error);

    // Find, cast to the function pointer `field` holds.
    template <typename Function>
    static void Resolve(void* library, const char* name, std::string_view owner, Function& field,
                        std::string& error) {
        field = reinterpret_cast<Function>(Find(library, name, owner, error));
    }
};

} // namespace Kavro
