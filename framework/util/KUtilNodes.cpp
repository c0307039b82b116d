/*
 * Works on the node tree: it makes, moves, empties and searches nodes, and remembers component
 * lookups. Tree walks are recursive and depth first, and most entry points accept a null node and
 * then do nothing. The GetComponent template in the header asks FindCachedComponent first and, on
 * false, searches the node and hands the result to StoreCachedComponent. Both share
 * s_NodeComponentMap, a plain static without a lock, so calls from several threads at once need
 * outside ordering.
 */
#include "framework/util/KUtilNodes.h"

#include <unordered_map>
#include <vector>

#include "framework/util/EngineExtensions.h"
#include "framework/util/KLogger.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/core/Node.h"
#include "platform/core/Transform.h"

namespace Kavro::KUtil {

void ResetTransform(Transform& tm, bool scale) {
    tm.SetLocalPosition(Vector3::Zero());
    tm.SetLocalRotation(Quaternion::Identity());
    // Without the flag the scale stays as it is, while position and rotation are reset regardless.
    if (scale) tm.SetLocalScale(Vector3::One());
}

void ResetTransform(Node* node, bool scale) {
    if (node) ResetTransform(node->GetTransform(), scale);
}

void DestroyAllChildren(Node* parent, bool destroyImmediate) {
    if (!parent) return;
    Engine& engine = parent->GetEngine();
    // Handles: a child's OnDestroy may destroy its siblings.
    std::vector<Handle<Node>> children;
    // The list is copied before anything is destroyed, so the loop below does not depend on the
    // parent's child list while that list changes.
    for (Node* child : parent->Children())
        children.emplace_back(child);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Node* child = it->Get();
        if (!child) continue;
        if (destroyImmediate)
            engine.DestroyImmediate(child);
        else
            engine.Destroy(child);
    }
    // Children left (those destroyed at the end of the frame) move to the root level.
    for (Node* child : parent->Children())
        child->SetParent(nullptr, true);
}

void DestroyAllChildren(Transform& parent, bool destroyImmediate) {
    DestroyAllChildren(&parent.GetNode(), destroyImmediate);
}

namespace {

// The flag separates two cases in which the handle reads as null: the search found nothing (none
// is true), or the component was found and has since been destroyed (none is false).
struct CachedComponent {
    Handle<Component> component;
    bool none = false;
};
// The search mode belongs to the key because the same node and type can have two answers: nothing
// on the node itself, yet a component on an ancestor.
struct ComponentKey {
    std::type_index type;
    bool searchParents;
    bool operator==(const ComponentKey&) const = default;
};
struct ComponentKeyHash {
    std::size_t operator()(const ComponentKey& k) const {
        // Doubling frees the lowest bit for the search mode: a type hash of 7 gives 14 without
        // parents and 15 with them.
        return k.type.hash_code() * 2 + (k.searchParents ? 1 : 0);
    }
};
// Keyed by the node's instance id, which is never reused.
std::unordered_map<std::uint64_t, std::unordered_map<ComponentKey, CachedComponent, ComponentKeyHash>>
    s_NodeComponentMap;
std::unordered_map<std::uint64_t, Handle<Camera>> s_NodeCameraMap;

// Adds matches in the order FindChild would meet them, a child before its own descendants. The
// starting node itself is not compared.
void FindChildrenInto(Node* parent, std::string_view name, std::vector<Node*>& out) {
    for (Node* child : parent->Children()) {
        if (child->Name() == name) out.push_back(child);
        FindChildrenInto(child, name, out);
    }
}

void SetLayerRecursive(Node* node, int layer) {
    node->SetLayer(layer);
    for (Node* child : node->Children())
        SetLayerRecursive(child, layer);
}

} // namespace

Node* CreateNode(std::string name, Node* parent, bool resetTransform) {
    // A given parent decides the engine, so the new node lands in the same one; the current engine
    // matters only for nodes without a parent.
    Engine* engine = parent ? &parent->GetEngine() : Engine::Current();
    if (!engine) {
        KLogger::WriteError("KUtil.CreateNode: no engine is running; \"{0}\" was not made.", name);
        return nullptr;
    }
    Node* node = engine->CreateNode(std::move(name), parent);
    // Reset after the node has its parent, so the local values place it exactly on that parent.
    if (resetTransform) ResetTransform(node);
    return node;
}

void SetParent(Node* child, Node* parent, bool resetTransform) {
    if (!child) return;
    child->SetParent(parent, true);
    // The reset must follow the move, because local values are relative to the new parent.
    if (resetTransform) ResetTransform(child);
}

void SetParent(Transform* child, Transform* parent, bool resetTransform) {
    if (child) SetParent(&child->GetNode(), parent ? &parent->GetNode() : nullptr, resetTransform);
}

Node* FindChild(Node* parent, std::string_view name) {
    if (!parent) return nullptr;
    for (Node* child : parent->Children()) {
        // Depth wins over nearness: if the first child holds a descendant with the name and the
        // second child bears the name itself, the descendant of the first is returned.
        if (child->Name() == name) return child;
        if (Node* found = FindChild(child, name)) return found;
    }
    return nullptr;
}

std::vector<Node*> FindChildren(Node* parent, std::string_view name) {
    std::vector<Node*> all;
    if (parent) FindChildrenInto(parent, name, all);
    return all;
}

// The return value tells whether the cache settles the question, not whether a component exists.
// True with a null answer means an earlier search found none; false means the caller has to search
// and store the result.
bool FindCachedComponent(const Node* node, std::type_index type, bool searchParents, Component*& answer) {
    auto byNode = s_NodeComponentMap.find(node->InstanceId());
    if (byNode == s_NodeComponentMap.end()) return false;
    auto it = byNode->second.find(ComponentKey{type, searchParents});
    if (it == byNode->second.end()) return false;
    if (it->second.none) {
        answer = nullptr;
        return true;
    }
    answer = it->second.component.Get();
    return answer != nullptr; // destroyed since: look again
}

void StoreCachedComponent(const Node* node, std::type_index type, bool searchParents, Component* answer) {
    // Assigning over an existing entry matters: after a cached component was destroyed, the fresh
    // result has to replace the dead handle under the same key.
    s_NodeComponentMap[node->InstanceId()].insert_or_assign(
        ComponentKey{type, searchParents}, CachedComponent{Handle<Component>(answer), answer == nullptr});
}

std::size_t NodeComponentMapSize() {
    return s_NodeComponentMap.size();
}

void CopyAllComponents(Node* srcGO, Node* destGO, bool allChildren) {
    if (!srcGO || !destGO || !allChildren) return;
    for (Node* child : destGO->Children())
        child->SetParent(srcGO, true);
}

void MoveToLayer(Node* node, int layer) {
    if (node) SetLayerRecursive(node, layer);
}

void SetLayer(Node* node, int layer) {
    MoveToLayer(node, layer);
}

void SetLayer(Node* node, std::string_view layerName) {
    int layer = Layers::NameToLayer(layerName);
    // Only negative numbers mean an unknown name; 0 is a usable layer.
    if (layer < 0) {
        KLogger::WriteWarning("KUtil.SetLayer: there is no layer \"{0}\".", std::string(layerName));
        return;
    }
    MoveToLayer(node, layer);
}

bool InLayerMask(int layermask, int layer) {
    return EngineExtensions::Contains(layermask, layer);
}

void Reset_shaders(const std::vector<WorldRenderer*>&) {}

void SetParticlesActive(Node* go, bool active) {
    if (!go) return;
    // The node is activated before its systems are told to play. Pausing never deactivates it.
    if (active && !go->ActiveSelf()) go->SetActive(true);
    for (ParticleSystem* p : go->GetComponentsInChildren<ParticleSystem>(true)) {
        if (active)
            p->Play(false);
        else
            p->Pause(false);
    }
}

// The result is null for every character, so callers must cope with that. A null character skips
// the map entry but still causes the warning.
Camera* FindCamera(Node* character) {
    if (character) s_NodeCameraMap[character->InstanceId()] = Handle<Camera>();
    KLogger::WriteWarning(
        "No camera exists with the CameraMonitor component. Has this component been added to a camera?");
    return nullptr;
}

} // namespace Kavro::KUtil
