// A reusable node tree read from a template file (see NodeTemplate.h): parsing, and building
// instances of it under a parent.
#include "platform/scene/NodeTemplate.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/scene/SceneBuilder.h"

namespace Kavro {

// Turns template JSON into a NodeDescription tree and builds node subtrees from that tree through
// SceneBuilder. FromJson and Decode both end in ParseTemplate and differ in how a bad document is
// reported. Both Instantiate overloads go through BuildInactive, which leaves the root inactive,
// and they activate it as their last step. A per-thread stack of the templates being built stops
// one from including itself.
KAVRO_REGISTER_TYPE(NodeTemplate, "Kavro.NodeTemplate").Base<Asset>();

namespace {

// The templates being built on this thread, outermost first (to refuse a template that
// includes itself).
thread_local std::vector<const NodeTemplate*> t_building;

// Throws only when the document is no object. Problems inside the node go to the log under this
// file's name, and the rest of the tree is kept.
std::shared_ptr<NodeTemplate> ParseTemplate(const SceneJson::Json& json, const std::string& file) {
    if (!json.is_object())
        throw std::runtime_error("a template holds one node object, not " + SceneJson::Describe(json));
    NodeDescription root =
        NodeDescription::Parse(json, "", [&](const std::string& nodePath, const std::string& problem) {
            SceneJson::ReportProblem(file, nodePath, problem);
        });
    return std::make_shared<NodeTemplate>(std::move(root), file);
}

} // namespace

NodeTemplate::NodeTemplate(NodeDescription root, std::string file)
    : root_(std::move(root)), file_(std::move(file)) {}

NodeTemplate::~NodeTemplate() = default;

std::shared_ptr<NodeTemplate> NodeTemplate::FromJson(std::string_view text, std::string file) {
    // With exceptions turned off, bad text yields a discarded value instead of a throw.
    SceneJson::Json json = SceneJson::Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) {
        SceneJson::ReportProblem(file, "", "the file is not valid JSON");
        return nullptr;
    }
    // Checked here as well, so that ParseTemplate's throw for a non-object does not reach callers
    // who expect null.
    if (!json.is_object()) {
        SceneJson::ReportProblem(file, "",
                                 "a template holds one node object, not " + SceneJson::Describe(json));
        return nullptr;
    }
    return ParseTemplate(json, file);
}

std::shared_ptr<NodeTemplate> NodeTemplate::Decode(const std::vector<std::uint8_t>& bytes,
                                                   const std::string& file) {
    return ParseTemplate(SceneJson::ParseOrThrow(bytes), file);
}

// Looks at the root's own component list only, not at its children. Type names that the registry
// does not know are passed over.
bool NodeTemplate::RootHasComponent(const TypeInfo* type, bool exactly) const {
    if (!type) return false;
    return std::any_of(root_.components.begin(), root_.components.end(), [&](const ComponentDescription& c) {
        const TypeInfo* t = TypeRegistry::FindByFullName(c.type);
        return t && (exactly ? t == type : t->IsSubclassOf(type));
    });
}

Node* NodeTemplate::BuildInactive(Engine& engine, Node* parent, bool& authoredActive) const {
    // Compares by address, so the same template object anywhere up the stack is refused. With 32
    // templates already on the stack, a 33rd is refused too.
    if (std::find(t_building.begin(), t_building.end(), this) != t_building.end() ||
        t_building.size() >= static_cast<std::size_t>(MaxNesting))
        return nullptr;
    t_building.push_back(this);
    // Pops on every way out, a throw included; a leftover entry would make later builds of this
    // template on this thread return null.
    struct Pop {
        ~Pop() { t_building.pop_back(); }
    } pop;
    SceneBuilder builder(engine, file_.empty() ? Path() : file_, false);
    Node* root = builder.BuildRoot(root_, parent);
    builder.ResolveReferences();
    // This builder has built a single root, so index 0 is the one just made.
    authoredActive = builder.RootActive(0);
    return root;
}

Node* NodeTemplate::Instantiate(Engine& engine, Node* parent) const {
    bool active = true;
    Node* root = BuildInactive(engine, parent, active);
    if (!root) {
        SceneJson::ReportProblem(file_, "", "the template is instantiated while it is being built");
        return nullptr;
    }
    root->SetActive(active);
    return root;
}

Node* NodeTemplate::Instantiate(Engine& engine, Node* parent, Vector3 position, Quaternion rotation) const {
    bool active = true;
    Node* root = BuildInactive(engine, parent, active);
    if (!root) {
        SceneJson::ReportProblem(file_, "", "the template is instantiated while it is being built");
        return nullptr;
    }
    // Placement comes before activation, so components that start up in SetActive already find the
    // root where the caller wants it.
    root->GetTransform().SetPosition(position);
    root->GetTransform().SetRotation(rotation);
    root->SetActive(active);
    return root;
}

} // namespace Kavro
