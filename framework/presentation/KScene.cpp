/*
 * Tracks the current scene in one static handle and keeps group nodes by name. A group must be
 * added before nodes can be attached to it.
 */
#include "framework/presentation/KScene.h"

#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(KScene, "Kavro.KScene").Base<Component>();

Handle<KScene> KScene::s_current;

void KScene::OnEnable() {
    SetCurrent(this);
}

Node* KScene::AddGroupNode(const std::string& groupName) {
    Node* group = GetEngine().CreateNode(groupName, &GetNode());
    _groupNodes[groupName] = Handle<Node>(group);
    return group;
}

Node* KScene::GetGroupNode(const std::string& groupName) const {
    // An unknown name and a group whose node was destroyed both give none.
    auto it = _groupNodes.find(groupName);
    return it == _groupNodes.end() ? nullptr : it->second.Get();
}

void KScene::AttachToGroup(const std::string& groupName, Node* node) {
    Node* group = GetGroupNode(groupName);
    // Both checks come before SetParent, so a failed call changes nothing.
    if (!group) throw std::invalid_argument("KScene.AttachToGroup: there is no group \"" + groupName + "\".");
    if (!node) throw std::invalid_argument("KScene.AttachToGroup: the node is none.");
    node->SetParent(group);
}

void KScene::ClearGroups() {
    // Groups destroyed elsewhere have empty handles and are skipped.
    for (auto& [name, group] : _groupNodes)
        if (Node* node = group.Get()) GetEngine().Destroy(node);
    _groupNodes.clear();
}

} // namespace Kavro
