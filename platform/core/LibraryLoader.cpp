/*
 * Opens shared libraries and looks up their symbols through the dynamic linker, turning its
 * failures into messages.
 */
#include "platform/core/LibraryLoader.h"

#include <dlfcn.h>

namespace Kavro {

void* LibraryLoader::Open(std::initializer_list<const char*> names, std::string_view label,
                          std::string& error) {
    std::string why = "unknown error";
    for (const char* name : names) {
        // RTLD_NOW binds undefined symbols here, so a missing dependency fails the load instead of
        // a later call.
        if (void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return library;
        if (const char* text = dlerror()) why = text;
    }
    if (error.empty()) error = "cannot load " + std::string(label) + ": " + why;
    return nullptr;
}

void* LibraryLoader::Find(void* library, const char* name, std::string_view owner, std::string& error) {
    void* symbol = dlsym(library, name);
    if (!symbol && error.empty()) error = std::string(owner) + " has no " + name;
    return symbol;
}

} // namespace Kavro
