/*
 * Backs the class's templates with code that does not depend on the component type: find-or-add by
 * registered type, and five tables remembering earlier lookups per node. A cached lookup asks
 * FindCached or FindCachedList first; only when that returns false does the template search the
 * scene and pass the result to the matching store function. Both steps must name the same cache
 * kind, since Tables picks the table from it. The tables are shared by all callers and take no
 * lock.
 */
#include "framework/util/KNodeExtensions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "framework/util/KLogger.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
namespace {

// Per-node tables keyed by the node's instance id (never reused) and then by component type.
// Each keeps a handle to its node so entries of destroyed nodes can be dropped: whenever the
// table has doubled since the last sweep, one sweep removes them (amortised constant cost).
template <class V>
class NodeCache {
public:
    // Null means nothing was stored for this node and type, which differs from a stored answer of
    // none. The pointer leads into the table, so read it before the next Store, which may
    // overwrite or sweep entries.
    const V* Find(const Node* node, std::type_index type) const {
        auto it = entries_.find(node->InstanceId());
        if (it == entries_.end()) return nullptr;
        auto byType = it->second.byType.find(type);
        return byType != it->second.byType.end() ? &byType->second : nullptr;
    }

    void Store(Node* node, std::type_index type, V value) {
        auto it = entries_.find(node->InstanceId());
        if (it == entries_.end()) {
            // Only a node new to the table can trigger a sweep, and it runs before the insertion
            // so that the iterator taken from emplace stays valid.
            if (entries_.size() >= sweepAt_) Sweep();
            it = entries_.emplace(node->InstanceId(), Entry{Handle<Node>(node), {}}).first;
        }
        // Overwriting matters when a cached component has died: the fresh lookup's answer must
        // replace the dead handle.
        it->second.byType.insert_or_assign(type, std::move(value));
    }

    template <class F>
    void ForEachId(F f) const {
        for (const auto& [id, entry] : entries_)
            f(id);
    }

private:
    static constexpr std::size_t kFirstSweep = 64;

    struct Entry {
        Handle<Node> node;
        std::unordered_map<std::type_index, V> byType;
    };

    void Sweep() {
        std::erase_if(entries_, [](const auto& item) { return !item.second.node; });
        // The next threshold follows the survivors: 100 left means a sweep at 200 entries, while
        // 10 left falls back to 64, so small tables are not swept over and over.
        sweepAt_ = std::max(kFirstSweep, entries_.size() * 2);
    }

    std::unordered_map<std::uint64_t, Entry> entries_;
    std::size_t sweepAt_ = kFirstSweep;
};

struct CachedComponent {
    Handle<Component> component;
    bool found = false; // false: the cached answer is none
};
using CachedComponentList = std::vector<Handle<Component>>;

// One table per kind of lookup, because the same node and type can have different answers in each,
// for example when the only match sits on an inactive parent.
NodeCache<CachedComponent> s_NodeComponentMap;
NodeCache<CachedComponent> s_NodeParentComponentMap;
NodeCache<CachedComponent> s_NodeInactiveParentComponentMap;
NodeCache<CachedComponentList> s_NodeComponentsMap;
NodeCache<CachedComponentList> s_NodeParentComponentsMap;

// Depth first: a child's own component wins over those below it, and its whole subtree is searched
// before the next sibling. An inactive child is skipped together with everything under it. The
// starting node itself is not checked.
Component* FindInActiveChildren(const Node* node, const TypeInfo* type) {
    for (Node* child : node->Children()) {
        if (!child->ActiveInHierarchy()) continue;
        if (Component* found = child->GetComponent(type)) return found;
        if (Component* found = FindInActiveChildren(child, type)) return found;
    }
    return nullptr;
}

} // namespace

void KNodeExtensions::ThrowNullNode() {
    throw std::invalid_argument("KNodeExtensions.GetOrAddComponent: 'node' must not be null");
}

// Tries the node itself, then its active descendants if asked, and adds a component only when both
// fail. A match beneath an inactive child is therefore not found, and a new component is added to
// the node.
Component* KNodeExtensions::GetOrAddComponent(Node* node, const TypeInfo* type, bool hierachy) {
    if (node == nullptr) ThrowNullNode();
    if (type == nullptr)
        throw std::invalid_argument("KNodeExtensions.GetOrAddComponent: 'type' must not be null");
    if (Component* found = node->GetComponent(type)) return found;
    // Under an inactive node no child is active in the hierarchy, so the search is left out.
    if (hierachy && node->ActiveInHierarchy())
        if (Component* found = FindInActiveChildren(node, type)) return found;
    Component* added = node->AddComponent(type);
    if (added == nullptr)
        KLogger::WriteError(
            "KNodeExtensions.GetOrAddComponent: {0} is not a component type that can be added.",
            type->FullName());
    return added;
}

// Picks the table of a cache kind; nested so it may name the kinds.
struct KNodeExtensions::Tables {
    // Pass only the three single-answer kinds: a list kind would fall into the default and share
    // the inactive-parent table.
    static NodeCache<CachedComponent>& Single(eCache cache) {
        switch (cache) {
        case eCache::Component:
            return s_NodeComponentMap;
        case eCache::ParentComponent:
            return s_NodeParentComponentMap;
        default:
            return s_NodeInactiveParentComponentMap;
        }
    }
    static NodeCache<CachedComponentList>& List(eCache cache) {
        return cache == eCache::Components ? s_NodeComponentsMap : s_NodeParentComponentsMap;
    }
};

bool KNodeExtensions::FindCached(eCache cache, const Node* node, std::type_index type, Component*& answer) {
    const CachedComponent* entry = Tables::Single(cache).Find(node, type);
    if (entry == nullptr) return false;
    // A stored none is a valid answer, so the caller gets true with null and does not search
    // again.
    if (!entry->found) {
        answer = nullptr;
        return true;
    }
    // A cached component that has been destroyed since is no answer: look again.
    answer = entry->component.Get();
    return answer != nullptr;
}

void KNodeExtensions::StoreCached(eCache cache, Node* node, std::type_index type, Component* answer) {
    Tables::Single(cache).Store(node, type, CachedComponent{Handle<Component>(answer), answer != nullptr});
}

// Destroyed components are dropped and the order is kept: a stored A, B, C with B destroyed gives
// A, C. The result is true even if none is left alive, so a stored list is not looked up again.
bool KNodeExtensions::FindCachedList(eCache cache, const Node* node, std::type_index type,
                                     std::vector<Component*>& answer) {
    auto& table = Tables::List(cache);
    const CachedComponentList* entry = table.Find(node, type);
    if (entry == nullptr) return false;
    answer.clear();
    for (const Handle<Component>& c : *entry)
        if (Component* live = c.Get()) answer.push_back(live);
    return true;
}

void KNodeExtensions::StoreCachedList(eCache cache, Node* node, std::type_index type,
                                      const std::vector<Component*>& answer) {
    auto& table = Tables::List(cache);
    CachedComponentList handles;
    handles.reserve(answer.size());
    for (Component* c : answer)
        handles.emplace_back(c);
    table.Store(node, type, std::move(handles));
}

// A node may have entries in several tables, so ids are merged in a set and it counts once.
// Destroyed nodes still count until a sweep removes them.
std::size_t KNodeExtensions::CachedNodeCount() {
    std::unordered_set<std::uint64_t> ids;
    auto add = [&ids](std::uint64_t id) { ids.insert(id); };
    s_NodeComponentMap.ForEachId(add);
    s_NodeParentComponentMap.ForEachId(add);
    s_NodeInactiveParentComponentMap.ForEachId(add);
    s_NodeComponentsMap.ForEachId(add);
    s_NodeParentComponentsMap.ForEachId(add);
    return ids.size();
}

} // namespace Kavro
