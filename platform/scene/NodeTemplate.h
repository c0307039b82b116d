// A node template (an asset, loaded from a ".template" or ".json" file): the description of one
// node tree. Instantiating it builds a fresh subtree: nodes under an inactive root, components
// with their fields, references resolved, then the root's authored active state, so the
// components' create and enable steps see a configured tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/resources/Asset.h"
#include "platform/scene/NodeDescription.h"

namespace Kavro {

class Engine;
class Node;
class TypeInfo;

class NodeTemplate : public Asset {
public:
    NodeTemplate() = default;
    NodeTemplate(NodeDescription root, std::string file);
    ~NodeTemplate() override;

    // Reads a template from its text; `file` names it in messages. Null, with one log line,
    // when the text is not JSON or not a node object; problems inside the node are logged and
    // left out.
    static std::shared_ptr<NodeTemplate> FromJson(std::string_view text, std::string file);
    // The resource loader's decoder: the same, but a broken file throws (the store logs it).
    static std::shared_ptr<NodeTemplate> Decode(const std::vector<std::uint8_t>& bytes,
                                                const std::string& file);

    const NodeDescription& Root() const { return root_; }
    const std::string& File() const { return file_; }
    // Whether the root's description lists a component of `type` (exactly, or also derived).
    bool RootHasComponent(const TypeInfo* type, bool exactly = true) const;

    // Builds a copy under `parent` (null: at the root level) with the authored placement.
    Node* Instantiate(Engine& engine, Node* parent = nullptr) const;
    // The same, with the root placed at a world position and rotation.
    Node* Instantiate(Engine& engine, Node* parent, Vector3 position, Quaternion rotation) const;

    // For the scene builder's nested instances: builds the subtree with its references
    // resolved and its root left inactive, reporting the root's authored active state. Null
    // when this template is already being built further up (it would include itself).
    Node* BuildInactive(Engine& engine, Node* parent, bool& authoredActive) const;

    // Nested instances deeper than this are refused.
    static constexpr int MaxNesting = 32;

private:
    NodeDescription root_;
    std::string file_;
};

} // namespace Kavro
