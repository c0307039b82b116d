// A scene file (an asset, loaded from a ".scene" file): {"roots": [node, ...]}. Loading it builds
// every root the way a template is instantiated, with references across the whole file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/Asset.h"
#include "platform/scene/NodeDescription.h"

namespace Kavro {

class Engine;
class Node;

class SceneFile : public Asset {
public:
    SceneFile() = default;
    SceneFile(std::vector<NodeDescription> roots, std::string file);
    ~SceneFile() override;

    // Loads the scene at a resource path ("Scenes/Main") and builds its roots at the root level.
    // Empty, with a log line, when the scene is missing or broken.
    static std::vector<Node*> Load(Engine& engine, std::string_view path);
    // Reads a scene from its text; null, with one log line, when it is not a scene.
    static std::shared_ptr<SceneFile> FromJson(std::string_view text, std::string file);
    // The resource loader's decoder: a broken file throws (the store logs it).
    static std::shared_ptr<SceneFile> Decode(const std::vector<std::uint8_t>& bytes, const std::string& file);

    const std::vector<NodeDescription>& RootDescriptions() const { return roots_; }
    const std::string& File() const { return file_; }

    // Reads the scene at a resource path and every template it names, nested ones too, into the
    // resource store, so that building it later reads and parses no file. Builds nothing, so it
    // may run on a worker thread while the window opens (the store is thread-safe); what is
    // missing or broken is reported as any load reports it.
    static void Prefetch(std::string_view path);

    // Builds the roots under `parent` (null: at the root level), then activates them as authored.
    std::vector<Node*> Instantiate(Engine& engine, Node* parent = nullptr) const;

private:
    std::vector<NodeDescription> roots_;
    std::string file_;
};

} // namespace Kavro
