/*
 * Keeps one process-wide table of layer names, which lookups and renames reach under its mutex.
 */
#include "platform/core/Layers.h"

#include <array>
#include <mutex>

namespace Kavro {

namespace {
struct Names {
    std::mutex mutex;
    // Only index 0 gets a name here; the rest start as empty strings.
    std::array<std::string, Layers::Count> names{"Default"};
};
Names& Table() {
    static Names table;
    return table;
}
} // namespace

int Layers::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so without this check an empty name would match the first
    // of them.
    if (name.empty()) return -1;
    Names& t = Table();
    std::lock_guard lock(t.mutex);
    for (int i = 0; i < Count; ++i)
        if (t.names[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

std::string Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= Count) return {};
    Names& t = Table();
    std::lock_guard lock(t.mutex);
    // The copy is made under the lock, so a later rename cannot change what the caller holds.
    return t.names[static_cast<std::size_t>(layer)];
}

bool Layers::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= Count) return false;
    Names& t = Table();
    std::lock_guard lock(t.mutex);
    t.names[static_cast<std::size_t>(layer)] = std::move(name);
    return true;
}

} // namespace Kavro
