/*
 * Maintains a tree in which a parent owns its children and the engine's root list owns the
 * parentless nodes. Operations that can change a node's effective active state compare
 * ActiveInHierarchy before and after, and have the engine activate or deactivate the subtree only
 * when it differs. Find and GetComponent pass over entries already marked for destruction, while
 * sibling indices still count them.
 */
#include "platform/core/Node.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

Node::Node(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}

Node::~Node() {
    // Children go first so that their components never see a half-destroyed parent.
    children_.clear();
    // Without these explicit clears, members would go in reverse order of declaration, components_
    // before children_.
    components_.clear();
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->activeSelf_) return false;
    return true;
}

void Node::SetActive(bool active) {
    if (activeSelf_ == active) return;
    bool was = ActiveInHierarchy();
    activeSelf_ = active;
    bool now = ActiveInHierarchy();
    // Switching on a child under an inactive parent reads false before and after, so only the flag
    // changes and the engine is not called.
    if (was == now || !IsAlive()) return;
    if (now)
        engine_.ActivateSubtree(this);
    else
        engine_.DeactivateSubtree(this);
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // A cycle would keep the upward walks in Root and ActiveInHierarchy from ever ending.
    if (parent == this || (parent && parent->IsChildOf(this))) {
        Log::Error("Node.SetParent: a node cannot be placed under itself or its own descendant (" + name_ +
                   ").");
        return;
    }
    // State and world placement are read before the move, because afterwards they would follow the
    // new parent chain.
    bool was = ActiveInHierarchy();
    Vector3 worldPos = transform_.Position();
    Quaternion worldRot = transform_.Rotation();
    Vector3 worldScale = transform_.LossyScale();

    engine_.AttachNode(engine_.DetachNode(this), parent);
    if (parent) keepAcrossScenes_ = false;
    transform_.Invalidate();

    if (worldPositionStays) {
        transform_.SetPosition(worldPos);
        transform_.SetRotation(worldRot);
        if (parent) {
            Vector3 ps = parent->GetTransform().LossyScale();
            // World scale is divided by the parent's on each axis: 6 under a parent of 2 becomes
            // local 3. A parent axis of zero leaves the world value undivided.
            auto div = [](float a, float b) { return b != 0 ? a / b : a; };
            transform_.SetLocalScale(
                {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
        } else {
            transform_.SetLocalScale(worldScale);
        }
    }
    bool now = ActiveInHierarchy();
    if (was != now) {
        if (now)
            engine_.ActivateSubtree(this);
        else
            engine_.DeactivateSubtree(this);
    }
}

std::vector<Node*> Node::Children() const {
    std::vector<Node*> out;
    out.reserve(children_.size());
    for (const auto& c : children_)
        out.push_back(c.get());
    return out;
}

int Node::SiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : engine_.roots_;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void Node::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : engine_.roots_;
    int from = SiblingIndex();
    if (from < 0) return;
    int last = static_cast<int>(list.size()) - 1;
    int to = (index < 0 || index > last) ? last : index;
    if (from == to) return;
    auto self = std::move(list[from]);
    // The target index counts positions after removal. Moving A to 2 in A B C D leaves B C D, then
    // inserts to give B C A D.
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(self));
    engine_.NotifyHierarchyChanged(*this);
}

Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty() && current) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Leading, doubled or trailing slashes yield empty parts, so "/Panel//Button" finds the
        // same node as "Panel/Button".
        if (part.empty()) continue;
        const Node* next = nullptr;
        for (const auto& c : current->children_)
            if (c->name_ == part && !c->destroyRequested_) {
                // The first match is final: a later sibling of the same name is not tried if the
                // rest of the path fails here.
                next = c.get();
                break;
            }
        current = next;
    }
    // An empty path never leaves this node and gives null, not the node itself.
    return const_cast<Node*>(current == this ? nullptr : current);
}

bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* n = parent_; n; n = n->parent_)
        if (n == ancestor) return true;
    return false;
}

Node* Node::Root() {
    Node* n = this;
    while (n->parent_)
        n = n->parent_;
    return n;
}

void Node::KeepAcrossScenes() {
    if (parent_) SetParent(nullptr, true);
    keepAcrossScenes_ = true;
}

Component* Node::AddComponent(const TypeInfo* type) {
    const TypeInfo* componentType = TypeRegistry::Find<Component>();
    if (!type || !componentType || !type->IsSubclassOf(componentType) || type->IsAbstract()) return nullptr;
    void* made = type->Create();
    auto* component = static_cast<Component*>(type->Upcast(made, componentType));
    // Nothing owns the new object yet, so a failed upcast has to release it through its type.
    if (!component) {
        type->Destroy(made);
        return nullptr;
    }
    AttachComponent(std::unique_ptr<Component>(component));
    return component;
}

Component* Node::GetComponent(const TypeInfo* type) const {
    if (!type) return nullptr;
    for (const auto& c : components_) {
        if (c->destroyRequested_) continue;
        const TypeInfo* actual = TypeRegistry::TypeOf(*c);
        if (actual && actual->IsSubclassOf(type)) return c.get();
    }
    return nullptr;
}

void Node::AttachComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // The back pointer is set before activation, so the component already knows its node when the
    // engine activates it.
    raw->node_ = this;
    components_.push_back(std::move(component));
    if (ActiveInHierarchy() && IsAlive()) engine_.ActivateComponent(raw);
}

void Node::CollectSubtree(std::vector<Node*>& out) {
    out.push_back(this);
    for (auto& c : children_)
        c->CollectSubtree(out);
}

} // namespace Kavro
