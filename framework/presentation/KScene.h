// The base component of every scene node (the lobby, the match). Records the current scene
// when enabled and can hold named group nodes created under the scene node.
#pragma once

#include <map>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"

namespace Kavro {

class KScene : public Component {
public:
    // The current scene; none until a scene is enabled (and once it is destroyed).
    static KScene* Current() { return s_current.Get(); }
    static void SetCurrent(KScene* scene) { s_current = Handle<KScene>(scene); }

    // The scene's name is its node's name.
    const std::string& Name() const { return GetNode().Name(); }
    void SetName(std::string name) { GetNode().SetName(std::move(name)); }

    // A new empty child node of the scene node stored under `groupName` (replacing an earlier
    // entry of that name, whose node stays in the hierarchy).
    Node* AddGroupNode(const std::string& groupName);
    Node* GetGroupNode(const std::string& groupName) const;
    // Makes `node` a child of the group node; std::invalid_argument (and nothing moves) when
    // the group does not exist or the node is none.
    void AttachToGroup(const std::string& groupName, Node* node);
    // Destroys every stored group node with its children, then forgets them.
    void ClearGroups();

protected:
    // Makes this scene current; a derived scene that overrides it sets Current itself.
    void OnEnable() override;
    void OnDisable() override {}

    std::map<std::string, Handle<Node>> _groupNodes;

private:
    static Handle<KScene> s_current;
};

} // namespace Kavro
