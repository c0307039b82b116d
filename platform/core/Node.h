// A scene node: a name, an own active flag, a layer, ordered children (sibling order is
// draw order in the user interface), a placement and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace Kavro {

class Engine;
class TypeInfo;

class Node final : public Object {
public:
    ~Node() override;

    Engine& GetEngine() const { return engine_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool ActiveSelf() const { return activeSelf_; }
    // Active itself and every ancestor active.
    bool ActiveInHierarchy() const;
    // Enables or disables the components of the subtree whose hierarchy state changes.
    void SetActive(bool active);

    Node* Parent() const { return parent_; }
    // Moves the node under `parent` (null: to the root level) as its last child. With
    // `worldPositionStays` the world placement is kept, otherwise the local one.
    void SetParent(Node* parent, bool worldPositionStays = true);
    std::size_t ChildCount() const { return children_.size(); }
    Node* Child(std::size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    std::vector<Node*> Children() const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(-1); }
    // A descendant by a "/"-separated path of child names ("Panel/Button"), or null.
    Node* Find(std::string_view path) const;
    bool IsChildOf(const Node* ancestor) const;
    Node* Root();

    // Survives scene changes; only root nodes carry the mark, so a child is moved to the root level.
    void KeepAcrossScenes();
    bool IsKeptAcrossScenes() const { return keepAcrossScenes_; }
    // Asked to be destroyed (it goes at the end of the frame), itself or through an ancestor.
    bool IsDestroyRequested() const {
        for (const Node* n = this; n; n = n->parent_)
            if (n->destroyRequested_) return true;
        return false;
    }

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        AttachComponent(std::move(component));
        return raw;
    }
    // Adds a component made by the registry's factory of `type` (null when it is not a
    // creatable component type).
    Component* AddComponent(const TypeInfo* type);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested_) out.push_back(t);
        return out;
    }
    // On this node or a descendant, depth first; inactive nodes only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const auto& child : children_)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // On this node or an ancestor, nearest first; inactive nodes only when asked.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const Node* n = this; n; n = n->parent_)
            if (includeInactive || n->ActiveInHierarchy())
                if (T* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    // By registered type (itself or derived).
    Component* GetComponent(const TypeInfo* type) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

private:
    friend class Engine;
    Node(Engine& engine, std::string name);

    void AttachComponent(std::unique_ptr<Component> component);
    void CollectSubtree(std::vector<Node*>& out);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested_) out.push_back(t);
        for (const auto& child : children_)
            child->CollectInChildren(out, includeInactive);
    }

    Engine& engine_;
    std::string name_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool keepAcrossScenes_ = false;
    bool destroyRequested_ = false;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_{*this};
};

} // namespace Kavro
