// The toolbox's node operations: resetting a placement and emptying a node of its children
// (which the game relies on), creating and re-parenting nodes, finding descendants by name,
// component lookups cached per node and type, layers, particles and the camera search.
#pragma once

#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/Node.h"

namespace Kavro {
class Camera;
class Component;
class WorldRenderer;
} // namespace Kavro

namespace Kavro::KUtil {

// Local position (0, 0, 0) and rotation identity; local scale (1, 1, 1) too when `scale`.
void ResetTransform(Transform& tm, bool scale = true);
void ResetTransform(Node* node, bool scale = true);

// Destroys every child of `parent`, last child first: at once when `destroyImmediate`,
// otherwise at the end of the frame; then detaches the children that are still there
// (they wait for their destruction at the root level). A null parent does nothing.
void DestroyAllChildren(Node* parent, bool destroyImmediate);
void DestroyAllChildren(Transform& parent, bool destroyImmediate);

// A new node named `name` in the live engine, under `parent` when given, its placement reset
// when `resetTransform`; none (with a log line) without an engine.
Node* CreateNode(std::string name, Node* parent = nullptr, bool resetTransform = true);
// Moves `child` under `parent` (none: to the root level), then resets its placement when asked.
void SetParent(Node* child, Node* parent, bool resetTransform = true);
void SetParent(Transform* child, Transform* parent, bool resetTransform = true);

// The first descendant named `name`, depth first: each child is compared before its own
// subtree is searched, children in order. None when the parent is none.
Node* FindChild(Node* parent, std::string_view name);
// Every descendant with that name, in the same order.
std::vector<Node*> FindChildren(Node* parent, std::string_view name);
template <class T>
T* FindChildComponent(Node* parent, std::string_view name) {
    Node* found = FindChild(parent, name);
    return found ? found->GetComponent<T>() : nullptr;
}
// The T components of every descendant with that name; nodes without one are skipped.
template <class T>
std::vector<T*> FindChildrenComponents(Node* parent, std::string_view name) {
    std::vector<T*> all;
    for (Node* n : FindChildren(parent, name))
        if (T* c = n->GetComponent<T>()) all.push_back(c);
    return all;
}

bool FindCachedComponent(const Node* node, std::type_index type, bool searchParents, Component*& answer);
void StoreCachedComponent(const Node* node, std::type_index type, bool searchParents, Component* answer);

// The node's T component (or, with `searchParents`, the nearest on it or an ancestor), cached
// per node and type in s_NodeComponentMap; an answer of none is cached too. A cached component
// destroyed since is looked up afresh. The cache only grows.
template <class T>
T* GetComponent(Node* node, bool searchParents = false) {
    if (!node) return nullptr;
    Component* cached = nullptr;
    if (FindCachedComponent(node, typeid(T), searchParents, cached)) return dynamic_cast<T*>(cached);
    T* found = searchParents ? node->GetComponentInParent<T>(true) : node->GetComponent<T>();
    StoreCachedComponent(node, typeid(T), searchParents, found);
    return found;
}
// How many nodes s_NodeComponentMap holds entries for.
std::size_t NodeComponentMapSize();

// Copies no component; when `allChildren`, moves every child of destGO under srcGO.
void CopyAllComponents(Node* srcGO, Node* destGO, bool allChildren);
// The layer on the node and every descendant.
void MoveToLayer(Node* node, int layer);
void SetLayer(Node* node, int layer);
// By name; an unknown name changes nothing (with a log line).
void SetLayer(Node* node, std::string_view layerName);
// Whether bit (layer mod 32) is set in the mask.
bool InLayerMask(int layermask, int layer);
// Does nothing (the renderers here have no shaders to reset).
void Reset_shaders(const std::vector<WorldRenderer*>& renderers);
// Active: activates the node when inactive and plays every particle system under it;
// otherwise pauses them.
void SetParticlesActive(Node* go, bool active);
// No camera is tied to a node here: caches none in s_NodeCameraMap, warns and returns none.
Camera* FindCamera(Node* character);

} // namespace Kavro::KUtil
