// Builds node trees from the descriptions of one scene or template file: nodes, placement,
// layout rectangles, components with their fields, children and nested template instances.
// Roots stay inactive while they are built; references are resolved once the whole tree exists,
// and only then do the roots take their authored active state, so that the components' create
// and enable steps see every field set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/scene/FieldValueReader.h"
#include "platform/scene/NodeDescription.h"

namespace Kavro {

class Component;
class Engine;
class Node;

class SceneBuilder {
public:
    // `file` names the file in messages; in a scene file node paths start with a root's name,
    // in a template they are relative to its one root ("" or "." is the root itself).
    SceneBuilder(Engine& engine, std::string file, bool sceneFile);

    // Builds one root with its subtree under `parent` and leaves it inactive.
    Node* BuildRoot(const NodeDescription& description, Node* parent);
    // Fills the references and method bindings gathered while building.
    void ResolveReferences();
    // The authored active state of the i-th root built.
    bool RootActive(std::size_t i) const { return i < roots_.size() && roots_[i].active; }
    // Gives every root still alive its authored active state, in order.
    void ActivateRoots();
    std::vector<Node*> Roots() const;

    void Problem(std::string_view nodePath, std::string_view text) const;

private:
    struct Root {
        Handle<Node> node;
        bool active = true;
    };

    Node* Build(const NodeDescription& d, Node* parent, const std::string& parentPath, bool isRoot,
                bool& active);
    void ApplyRect(Node* node, const RectDescription& r);
    void AddComponents(Node* node, const NodeDescription& d, const std::string& nodePath, bool instance);
    void SetFields(Component* component, const SceneJson::Json& fields, const std::string& nodePath);
    Node* FindPath(std::string_view path) const;
    void Resolve(const PendingReference& r);
    void Resolve(const PendingBinding& b);

    Engine& engine_;
    std::string file_;
    bool sceneFile_;
    std::vector<Root> roots_;
    std::vector<PendingReference> references_;
    std::vector<PendingBinding> bindings_;
};

} // namespace Kavro
