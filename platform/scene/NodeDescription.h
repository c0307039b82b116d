// One node of a scene or template file as read from its JSON: what the builder needs to make
// the node, its components with their field values (kept as JSON until a component exists to
// receive them), its children, and the template it is an instance of. Everything optional is
// left out when the file does not say it, so a template instance overrides only what is written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Vector.h"
#include "platform/scene/SceneJson.h"

namespace Kavro {

struct ComponentDescription {
    std::string type; // registered full name ("Kavro.Image")
    std::optional<bool> enabled;
    SceneJson::Json fields; // an object, or null when there are none
};

struct RectDescription {
    std::optional<Vector2> anchorMin, anchorMax, pivot, size, position;
};

struct NodeDescription {
    std::optional<std::string> name;
    std::optional<bool> active;
    std::optional<int> layer;
    std::optional<Vector3> position;
    std::optional<Vector3> rotation; // Euler degrees
    std::optional<Vector3> scale;
    std::optional<RectDescription> rect;
    std::vector<ComponentDescription> components;
    std::vector<NodeDescription> children;
    std::string templatePath; // empty: not an instance

    // Receives (node path, problem) for every part of the file that is left out.
    using ProblemSink = std::function<void(const std::string& nodePath, const std::string& problem)>;

    // Reads a node object; a part that does not fit is reported and skipped, the rest is kept.
    static NodeDescription Parse(const SceneJson::Json& node, const std::string& parentPath,
                                 const ProblemSink& report, int depth = 0);
    // Children nested deeper than this are left out (a broken file must not exhaust the stack).
    static constexpr int MaxDepth = 200;
    // The name used in node paths before the node exists.
    std::string DisplayName() const;
};

} // namespace Kavro
