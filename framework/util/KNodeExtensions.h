// Scene-node helpers: find-or-add a component, component lookups cached per node and type, and
// whether a held node reference has been destroyed.
//
// The caches only grow with what they are asked (a cached answer is not refreshed when the
// node's components change later), hold handles, so a cached component that has since been
// destroyed reads as none and is looked up afresh, and forget the entries of destroyed nodes as
// they grow. They belong to the engine's main thread.
#pragma once

#include <concepts>
#include <cstddef>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"

namespace Kavro {

class TypeInfo;

class KNodeExtensions {
public:
    // The node's component of type T (searching its active children too when `hierachy`), else a
    // new one added to the node. A null node is an error (std::invalid_argument).
    template <std::derived_from<Component> T>
    static T* GetOrAddComponent(Node* node, bool hierachy = false) {
        if (node == nullptr) ThrowNullNode();
        if (T* found = node->GetComponent<T>()) return found;
        if (hierachy)
            if (T* found = node->GetComponentInChildren<T>()) return found;
        return node->AddComponent<T>();
    }
    // The same by registered type; null (with an error line) when the type is not a component
    // type that can be created. A null node or type is an error (std::invalid_argument).
    static Component* GetOrAddComponent(Node* node, const TypeInfo* type, bool hierachy = false);

    // The node's component of type T. A found component is cached; a miss is not.
    template <class T>
    static T* GetCachedComponent(Node* node) {
        return CachedOne<T>(eCache::Component, node, false, [node] { return node->GetComponent<T>(); });
    }
    // The first component of type T on the node or its active ancestors; cached like the above.
    template <class T>
    static T* GetCachedParentComponent(Node* node) {
        return CachedOne<T>(eCache::ParentComponent, node, false,
                            [node] { return node->GetComponentInParent<T>(false); });
    }
    // The first component of type T walking up from the node through its parents, active or not.
    // The answer is cached even when it is none.
    template <class T>
    static T* GetCachedInactiveComponentInParent(Node* node) {
        return CachedOne<T>(eCache::InactiveParentComponent, node, true,
                            [node] { return node->GetComponentInParent<T>(true); });
    }
    // All components of type T on the node; the list is cached even when empty.
    template <class T>
    static std::vector<T*> GetCachedComponents(Node* node) {
        return CachedList<T>(eCache::Components, node, [node] { return node->GetComponents<T>(); });
    }
    // All components of type T on the node and on every ancestor, nearest first; cached like the above.
    template <class T>
    static std::vector<T*> GetCachedParentComponents(Node* node) {
        return CachedList<T>(eCache::ParentComponents, node, [node] {
            std::vector<T*> all;
            for (Node* n = node; n; n = n->Parent())
                for (T* c : n->GetComponents<T>())
                    all.push_back(c);
            return all;
        });
    }

    // True when a node was held and has been destroyed since; an empty handle is not a destroyed node.
    static bool IsDestroyed(const Handle<Node>& node) { return node.Expired(); }

    // How many distinct nodes the caches hold entries for (for diagnostics).
    static std::size_t CachedNodeCount();

private:
    enum class eCache { Component, ParentComponent, InactiveParentComponent, Components, ParentComponents };
    struct Tables;

    [[noreturn]] static void ThrowNullNode();

    // True when the cache holds a usable answer (a live component, or a cached none).
    static bool FindCached(eCache cache, const Node* node, std::type_index type, Component*& answer);
    static void StoreCached(eCache cache, Node* node, std::type_index type, Component* answer);
    static bool FindCachedList(eCache cache, const Node* node, std::type_index type,
                               std::vector<Component*>& answer);
    static void StoreCachedList(eCache cache, Node* node, std::type_index type,
                                const std::vector<Component*>& answer);

    template <class T>
    static Component* AsComponent(T* found) {
        if constexpr (std::is_base_of_v<Component, T>)
            return found;
        else
            return dynamic_cast<Component*>(found);
    }

    template <class T, class Lookup>
    static T* CachedOne(eCache cache, Node* node, bool cacheMiss, Lookup lookup) {
        if (node == nullptr) return nullptr;
        Component* answer = nullptr;
        if (FindCached(cache, node, typeid(T), answer)) return answer ? dynamic_cast<T*>(answer) : nullptr;
        T* found = lookup();
        if (found || cacheMiss) StoreCached(cache, node, typeid(T), found ? AsComponent(found) : nullptr);
        return found;
    }

    template <class T, class Lookup>
    static std::vector<T*> CachedList(eCache cache, Node* node, Lookup lookup) {
        std::vector<T*> result;
        if (node == nullptr) return result;
        std::vector<Component*> cached;
        if (FindCachedList(cache, node, typeid(T), cached)) {
            for (Component* c : cached)
                if (T* t = dynamic_cast<T*>(c)) result.push_back(t);
            return result;
        }
        result = lookup();
        cached.reserve(result.size());
        for (T* t : result)
            cached.push_back(AsComponent(t));
        StoreCachedList(cache, node, typeid(T), cached);
        return result;
    }
};

} // namespace Kavro
