// A scene file: its root node descriptions parsed from JSON and loaded into an engine (see
// SceneFile.h).
#include "platform/scene/SceneFile.h"

#include <stdexcept>
#include <string>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/resources/Resources.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/scene/SceneBuilder.h"

namespace Kavro {

// Parses a scene document into root descriptions and builds them into an engine. Load fetches the
// parsed asset from the resource store and hands it to Instantiate, which runs one SceneBuilder
// over all roots. Prefetch walks the same descriptions without building, to bring the scene and
// its templates into the store early. Decode lets parse errors out as exceptions, while FromJson
// logs them and returns null.
KAVRO_REGISTER_TYPE(SceneFile, "Kavro.SceneFile").Base<Asset>();

namespace {

// Throws when the document is no scene; problems inside it are reported and left out.
std::shared_ptr<SceneFile> ParseScene(const SceneJson::Json& json, const std::string& file) {
    if (!json.is_object())
        throw std::runtime_error("a scene is an object {\"roots\": [...]}, not " + SceneJson::Describe(json));
    auto report = [&](const std::string& nodePath, const std::string& problem) {
        SceneJson::ReportProblem(file, nodePath, problem);
    };
    std::vector<NodeDescription> roots;
    bool hasRoots = false;
    for (const auto& [key, value] : json.items()) {
        if (key != "roots") {
            report("", "unknown key \"" + key + "\" (a scene has \"roots\")");
            continue;
        }
        // A "roots" value of the wrong kind rejects the whole scene, whereas a single bad entry
        // within the array is reported and skipped below.
        if (!value.is_array())
            throw std::runtime_error("\"roots\" must be an array, not " + SceneJson::Describe(value));
        hasRoots = true;
        for (const SceneJson::Json& node : value) {
            if (!node.is_object()) {
                report("", "a root must be a node object, not " + SceneJson::Describe(node));
                continue;
            }
            roots.push_back(NodeDescription::Parse(node, "", report));
        }
    }
    // Tests for the key, not for content: {"roots": []} is a valid scene with no roots.
    if (!hasRoots) throw std::runtime_error("a scene needs \"roots\": [...]");
    return std::make_shared<SceneFile>(std::move(roots), file);
}

} // namespace

SceneFile::SceneFile(std::vector<NodeDescription> roots, std::string file)
    : roots_(std::move(roots)), file_(std::move(file)) {}

SceneFile::~SceneFile() = default;

std::shared_ptr<SceneFile> SceneFile::Decode(const std::vector<std::uint8_t>& bytes,
                                             const std::string& file) {
    return ParseScene(SceneJson::ParseOrThrow(bytes), file);
}

std::shared_ptr<SceneFile> SceneFile::FromJson(std::string_view text, std::string file) {
    SceneJson::Json json = SceneJson::Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) {
        SceneJson::ReportProblem(file, "", "the file is not valid JSON");
        return nullptr;
    }
    // ParseScene throws for a document that is no scene; here that becomes one log line and a null
    // result.
    try {
        return ParseScene(json, file);
    } catch (const std::exception& e) {
        SceneJson::ReportProblem(file, "", e.what());
        return nullptr;
    }
}

std::vector<Node*> SceneFile::Load(Engine& engine, std::string_view path) {
    auto scene = Resources::Load<SceneFile>(path);
    if (!scene) {
        // A missing file is quiet in the store; a scene asked for by name is worth a line.
        if (!Resources::Locate(typeid(SceneFile), path))
            Log::Error("[Scene] scene \"" + std::string(path) + "\" was not found under the resource roots");
        return {};
    }
    // The local shared pointer keeps the descriptions alive while the nodes are built from them.
    return scene->Instantiate(engine);
}

namespace {

// Walks depth first through a node's template, then its children. `seen` is shared across the
// whole walk, so each path is loaded once at most, even if that load fails.
void PrefetchTemplates(const NodeDescription& d, std::unordered_set<std::string>& seen) {
    // The path is marked before its template is entered, which ends cycles: if A names B and B
    // names A, the second insert of A returns false and the walk turns back.
    if (!d.templatePath.empty() && seen.insert(d.templatePath).second)
        if (auto nested = Resources::Load<NodeTemplate>(d.templatePath))
            PrefetchTemplates(nested->Root(), seen);
    for (const NodeDescription& child : d.children)
        PrefetchTemplates(child, seen);
}

} // namespace

void SceneFile::Prefetch(std::string_view path) {
    auto scene = Resources::Load<SceneFile>(path);
    // Nothing is logged here for a missing scene, unlike in Load.
    if (!scene) return;
    std::unordered_set<std::string> seen;
    for (const NodeDescription& root : scene->RootDescriptions())
        PrefetchTemplates(root, seen);
}

std::vector<Node*> SceneFile::Instantiate(Engine& engine, Node* parent) const {
    // One builder serves all roots, so a reference in one root can point into another. A scene
    // without a file name uses its asset path in messages.
    SceneBuilder builder(engine, file_.empty() ? Path() : file_, true);
    for (const NodeDescription& root : roots_)
        builder.BuildRoot(root, parent);
    // Must follow the loop, since a reference in the first root may name a node in the last. It
    // must also precede activation, or components would start with unfilled references.
    builder.ResolveReferences();
    builder.ActivateRoots();
    return builder.Roots();
}

} // namespace Kavro
