/*
 * Turns parsed node descriptions into live nodes, one root at a time, through a recursive
 * depth-first walk. Reading component fields can queue references and method bindings in
 * references_ and bindings_, because the node they name may not have been built yet. The caller
 * therefore has to run three steps in order: BuildRoot for each root, ResolveReferences once the
 * roots exist, then ActivateRoots. The last two work from roots_, which holds handles, so a root
 * destroyed in between is skipped. A fault in the description is logged with its node path and
 * that part is left out, while the rest of the tree is still built.
 */
#include "platform/scene/SceneBuilder.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/resources/Resources.h"
#include "platform/scene/MethodBinding.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/ui/RectTransform.h"

namespace Kavro {

namespace {

// Full registered names are what files use; a short name is accepted when it is unique enough
// to be found.
const TypeInfo* FindComponentType(const std::string& name) {
    // Null means either that the name is unknown or that it belongs to a type that is no
    // component. AddComponents looks the full name up again to tell the two apart in its message.
    const TypeInfo* component = TypeRegistry::Find<Component>();
    const TypeInfo* t = TypeRegistry::FindByFullName(name);
    if (!t) t = TypeRegistry::FindByShortName(name);
    return t && t->IsSubclassOf(component) ? t : nullptr;
}

// A root has an empty parent path and so gets no leading slash: "Hall" at the root, then
// "Hall/Door" below it.
std::string Join(const std::string& parentPath, const std::string& name) {
    return parentPath.empty() ? name : parentPath + "/" + name;
}

} // namespace

SceneBuilder::SceneBuilder(Engine& engine, std::string file, bool sceneFile)
    : engine_(engine), file_(std::move(file)), sceneFile_(sceneFile) {}

void SceneBuilder::Problem(std::string_view nodePath, std::string_view text) const {
    SceneJson::ReportProblem(file_, nodePath, text);
}

// The authored state comes back through `active` and is only stored here. ActivateRoots applies it
// later.
Node* SceneBuilder::BuildRoot(const NodeDescription& description, Node* parent) {
    bool active = true;
    Node* root = Build(description, parent, "", true, active);
    roots_.push_back({Handle<Node>(root), active});
    return root;
}

// `active` is an output: the state the node should end up with, not one applied here. For a child
// the calling loop applies it, for a root BuildRoot keeps it.
Node* SceneBuilder::Build(const NodeDescription& d, Node* parent, const std::string& parentPath, bool isRoot,
                          bool& active) {
    Node* node = nullptr;
    bool instance = false;
    active = d.active.value_or(true);
    if (!d.templatePath.empty()) {
        // No node exists yet, so messages about the template use the description's display name
        // for the path.
        const std::string shown = Join(parentPath, d.DisplayName());
        // When the template is missing or refuses to nest, `node` stays null and the plain node
        // created further down takes its place, so the entry's own components and children are
        // still built.
        if (auto nested = Resources::Load<NodeTemplate>(d.templatePath); !nested) {
            Problem(shown, "missing template \"" + d.templatePath + "\"");
        } else {
            bool nestedActive = true;
            node = nested->BuildInactive(engine_, parent, nestedActive);
            if (!node) {
                Problem(shown, "the template \"" + d.templatePath +
                                   "\" includes itself (or nests more than " +
                                   std::to_string(NodeTemplate::MaxNesting) + " deep)");
            } else {
                instance = true;
                // The entry's own setting wins over the template's. A template authored inactive
                // stays so when the entry is silent, and becomes active when the entry says true.
                active = d.active.value_or(nestedActive);
                // Without an explicit name the instance keeps the name its template gave it.
                if (d.name) node->SetName(*d.name);
            }
        }
    }
    if (!node) {
        node = engine_.CreateNode(d.DisplayName(), parent);
        // Below the root nothing can run while the root is inactive.
        if (isRoot) node->SetActive(false);
    }
    // Taken from the node after any renaming, so the paths in later messages match the names in
    // the tree.
    const std::string nodePath = Join(parentPath, node->Name());

    if (d.layer) node->SetLayer(*d.layer);
    Transform& placement = node->GetTransform();
    if (d.position) placement.SetLocalPosition(*d.position);
    if (d.rotation) placement.SetLocalEulerAngles(*d.rotation);
    if (d.scale) placement.SetLocalScale(*d.scale);
    // The rectangle is set before the component entries run, so an entry for RectTransform finds
    // this component and changes it further.
    if (d.rect) ApplyRect(node, *d.rect);
    AddComponents(node, d, nodePath, instance);
    // Children come after the node's own components, so a field that names a child has nothing to
    // point at yet and must wait for ResolveReferences. Each child gets its active state only when
    // its whole subtree is built.
    for (const NodeDescription& child : d.children) {
        bool childActive = true;
        if (Node* c = Build(child, node, nodePath, false, childActive)) c->SetActive(childActive);
    }
    return node;
}

// A value the description omits keeps what the component already has. An instance that overrides
// only the size therefore leaves its template's anchors, pivot and position alone.
void SceneBuilder::ApplyRect(Node* node, const RectDescription& r) {
    auto* rt = node->GetComponent<RectTransform>();
    if (!rt) rt = node->AddComponent<RectTransform>();
    rt->Configure(r.anchorMin.value_or(rt->AnchorMin()), r.anchorMax.value_or(rt->AnchorMax()),
                  r.pivot.value_or(rt->Pivot()), r.size.value_or(rt->SizeDelta()),
                  r.position.value_or(rt->AnchoredPosition()));
}

void SceneBuilder::AddComponents(Node* node, const NodeDescription& d, const std::string& nodePath,
                                 bool instance) {
    const TypeInfo* rectType = TypeRegistry::Find<RectTransform>();
    // An instance's component takes one entry's fields: a second entry of its type adds another
    // component (setting a list twice would move the slots of references still waiting).
    std::vector<const Component*> matched;
    for (const ComponentDescription& c : d.components) {
        const TypeInfo* type = FindComponentType(c.type);
        if (!type) {
            Problem(nodePath, TypeRegistry::FindByFullName(c.type)
                                  ? "\"" + c.type + "\" is not a component type"
                                  : "unknown component type \"" + c.type + "\"");
            continue;
        }
        // An instance's own components take the overriding fields; a node has one layout rectangle.
        Component* component = nullptr;
        // The type must match exactly; a component of a derived class is not taken for its base.
        // If an instance holds two components of one type, the first entry goes to the first and
        // the second entry to the second. RectTransform skips the `matched` test, so repeated
        // entries all land on the same one.
        if (instance || type == rectType)
            for (const auto& existing : node->Components())
                if (existing->IsAlive() && TypeRegistry::TypeOf(*existing) == type &&
                    (type == rectType ||
                     std::find(matched.begin(), matched.end(), existing.get()) == matched.end())) {
                    component = existing.get();
                    matched.push_back(component);
                    break;
                }
        if (!component) {
            if (type->IsAbstract()) {
                Problem(nodePath, type->FullName() + " cannot be created (it is abstract)");
                continue;
            }
            // A component that throws while being added costs only its own entry; the remaining
            // entries are still processed.
            try {
                component = node->AddComponent(type);
            } catch (const std::exception& e) {
                Problem(nodePath, "adding " + type->FullName() + " failed: " + e.what());
                continue;
            }
            if (!component) {
                Problem(nodePath, type->FullName() + " cannot be added");
                continue;
            }
        }
        // An entry that doesn't mention `enabled` leaves the state as it is, which for an instance
        // is the template's.
        if (c.enabled) component->SetEnabled(*c.enabled);
        if (c.fields.is_object()) SetFields(component, c.fields, nodePath);
    }
}

void SceneBuilder::SetFields(Component* component, const SceneJson::Json& fields,
                             const std::string& nodePath) {
    const TypeInfo* actual = TypeRegistry::TypeOf(*component);
    if (!actual) {
        Problem(nodePath, "the component's own class is not registered, so its fields cannot be set");
        return;
    }
    // Casting to void* gives the start of the most derived object, the address that belongs with
    // `actual`. The Component pointer itself could point at a base lying elsewhere inside the
    // object.
    void* self = dynamic_cast<void*>(component);
    // The reader is handed both queues, so fields that name nodes or methods can be left for
    // ResolveReferences.
    FieldValueReader reader([&](const std::string& problem) { Problem(nodePath, problem); }, references_,
                            bindings_, nodePath);
    for (const auto& [name, value] : fields.items())
        reader.SetField(self, *actual, name, value, actual->FullName() + "." + name);
}

// Finds a node by its authored path, or null. In a scene file "./Hall/Door" loses its "./", then
// "Hall" selects the root and "Door" is searched below it. In a template the root's name is not
// part of the path, so "Door" alone does the same.
Node* SceneBuilder::FindPath(std::string_view path) const {
    while (path.starts_with("./"))
        path.remove_prefix(2);
    while (path.starts_with("/"))
        path.remove_prefix(1);
    if (!sceneFile_) {
        Node* root = roots_.empty() ? nullptr : roots_.front().node.Get();
        if (!root || path.empty() || path == ".") return root;
        return root->Find(path);
    }
    if (path.empty()) return nullptr;
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Roots may share a name, so a root that lacks the rest of the path doesn't end the search;
    // the next root of that name is tried.
    for (const Root& r : roots_) {
        Node* root = r.node.Get();
        if (!root || root->Name() != first) continue;
        if (rest.empty()) return root;
        if (Node* found = root->Find(rest)) return found;
    }
    return nullptr;
}

// Fills one waiting slot. Each failure is logged and returns before AssignReference, so the slot
// is left untouched.
void SceneBuilder::Resolve(const PendingReference& r) {
    Node* node = FindPath(r.path);
    if (!node) {
        Problem(r.nodePath, r.where + ": missing node path \"" + r.path + "\"");
        return;
    }
    const TypeDesc& t = *r.type;
    if (t.target == typeid(Node)) {
        FieldValueReader::AssignReference(r.slot, t, node, node);
        return;
    }
    const TypeInfo* target = t.Target();
    const TypeInfo* wanted = target;
    // A named component type narrows the lookup and must fit the field's type. Without one, the
    // field's own type is looked up.
    if (!r.component.empty()) {
        wanted = FindComponentType(r.component);
        if (!wanted) {
            Problem(r.nodePath, r.where + ": unknown component type \"" + r.component + "\"");
            return;
        }
        if (!wanted->IsSubclassOf(target)) {
            Problem(r.nodePath,
                    r.where + ": " + wanted->FullName() + " does not fit a field of " + target->FullName());
            return;
        }
    }
    Component* component = node->GetComponent(wanted);
    if (!component) {
        Problem(r.nodePath, r.where + ": node \"" + r.path + "\" has no " + wanted->FullName());
        return;
    }
    // With several bases, the `target` part of an object may start at another address than the
    // object itself. The pointer is therefore converted through the registered bases before it
    // goes into the slot.
    const TypeInfo* actual = TypeRegistry::TypeOf(*component);
    void* typed = actual ? actual->Upcast(dynamic_cast<void*>(component), target) : nullptr;
    if (!typed) {
        Problem(r.nodePath, r.where + ": the component cannot be reached as " + target->FullName() +
                                " through its registered bases");
        return;
    }
    FieldValueReader::AssignReference(r.slot, t, component, typed);
}

void SceneBuilder::Resolve(const PendingBinding& b) {
    MethodBinding& binding = *b.binding;
    Node* node = FindPath(b.path);
    if (!node) {
        Problem(b.nodePath, b.where + ": missing node path \"" + b.path + "\"");
        return;
    }
    Component* component = nullptr;
    if (!b.component.empty()) {
        const TypeInfo* type = FindComponentType(b.component);
        if (!type) {
            Problem(b.nodePath, b.where + ": unknown component type \"" + b.component + "\"");
            return;
        }
        component = node->GetComponent(type);
        if (!component) {
            Problem(b.nodePath, b.where + ": node \"" + b.path + "\" has no " + type->FullName());
            return;
        }
    } else {
        // With no component type given, the first component that has a method of this name is
        // chosen. The number of arguments plays no part in the choice.
        for (const auto& c : node->Components()) {
            const TypeInfo* info = TypeRegistry::TypeOf(*c);
            if (info && !info->FindMethods(binding.method).empty()) {
                component = c.get();
                break;
            }
        }
        if (!component) {
            Problem(b.nodePath, b.where + ": no component of node \"" + b.path + "\" has a method \"" +
                                    binding.method + "\"");
            return;
        }
    }
    // Set before the method is checked, so a wrong method name or argument count is logged but the
    // target stays assigned.
    binding.target = Handle<Component>(component);
    const TypeInfo* info = TypeRegistry::TypeOf(*component);
    std::vector<const MethodInfo*> methods =
        info ? info->FindMethods(binding.method) : std::vector<const MethodInfo*>{};
    const std::string owner = info ? info->FullName() : std::string("the component");
    // Only a component named by type can get here without the method, since the search above
    // accepts none that lacks it.
    if (methods.empty()) {
        Problem(b.nodePath, b.where + ": " + owner + " has no method \"" + binding.method + "\"");
        return;
    }
    // One overload with the right number of parameters is enough; their types are not compared.
    // The message quotes the count of the first overload only.
    for (const MethodInfo* m : methods)
        if (m->parameters.size() == binding.args.size()) return;
    Problem(b.nodePath, b.where + ": " + owner + "." + binding.method + " takes " +
                            std::to_string(methods.front()->parameters.size()) +
                            " arguments, the binding gives " + std::to_string(binding.args.size()));
}

// Emptying the members first means that each entry is handled once: a second call sees only what
// was queued since.
void SceneBuilder::ResolveReferences() {
    std::vector<PendingReference> references;
    std::vector<PendingBinding> bindings;
    references.swap(references_);
    bindings.swap(bindings_);
    for (const PendingReference& r : references)
        Resolve(r);
    for (const PendingBinding& b : bindings)
        Resolve(b);
}

// Activating one root can run component code that destroys a later one, so each handle is checked
// when its turn comes.
void SceneBuilder::ActivateRoots() {
    for (const Root& r : roots_)
        if (Node* node = r.node.Get()) node->SetActive(r.active);
}

// Destroyed roots are dropped, so positions here can differ from the indices RootActive takes.
std::vector<Node*> SceneBuilder::Roots() const {
    std::vector<Node*> out;
    for (const Root& r : roots_)
        if (Node* node = r.node.Get()) out.push_back(node);
    return out;
}

} // namespace Kavro
