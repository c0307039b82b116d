/*
 * Turns the JSON of a node into a NodeDescription tree without creating any node. Parse first
 * reads the name and template, because the path used in problem reports depends on them, then goes
 * through the remaining keys and calls itself for each child. A part that does not fit goes to the
 * report callback and is skipped while its neighbours are kept, so one mistake does not cost the
 * whole tree.
 */
#include "platform/scene/NodeDescription.h"

#include <limits>

namespace Kavro {

using SceneJson::Json;

// A written name wins, even an empty one. Otherwise the last segment of the template path serves,
// extension included: "ui/Popup.template" gives "Popup.template".
std::string NodeDescription::DisplayName() const {
    if (name) return *name;
    if (!templatePath.empty()) {
        auto slash = templatePath.find_last_of('/');
        return slash == std::string::npos ? templatePath : templatePath.substr(slash + 1);
    }
    return "Node";
}

// `parentPath` is empty for the outermost node, and `depth` counts the levels above this one,
// starting at 0.
NodeDescription NodeDescription::Parse(const Json& node, const std::string& parentPath,
                                       const ProblemSink& report, int depth) {
    NodeDescription d;
    // Children are checked before the recursive call below, so among the calls here this catches
    // only a wrong outermost value; the result is then an empty description.
    if (!node.is_object()) {
        report(parentPath, "a node must be an object, not " + SceneJson::Describe(node));
        return d;
    }
    // The name first, so that every later problem names the right node.
    if (auto it = node.find("name"); it != node.end()) {
        if (it->is_string())
            d.name = it->get<std::string>();
        else
            report(parentPath, "\"name\" must be a text, not " + SceneJson::Describe(*it));
    }
    // Read ahead of the main loop as well, since DisplayName falls back on it when there is no
    // name.
    if (auto it = node.find("template"); it != node.end()) {
        if (it->is_string())
            d.templatePath = it->get<std::string>();
        else
            report(parentPath, "\"template\" must be a resource path, not " + SceneJson::Describe(*it));
    }
    // Built once both sources of the name are known: parent "Canvas" and name "Popup" give
    // "Canvas/Popup", while a root named "Canvas" has no leading slash.
    const std::string path = parentPath.empty() ? d.DisplayName() : parentPath + "/" + d.DisplayName();

    for (const auto& [key, value] : node.items()) {
        // Already handled above; without this they would end up in the unknown-key branch.
        if (key == "name" || key == "template") continue;
        if (key == "active") {
            if (value.is_boolean())
                d.active = value.get<bool>();
            else
                report(path, "\"active\" must be true or false, not " + SceneJson::Describe(value));
        } else if (key == "layer") {
            // Both limits are tested as 64-bit values, before the cast to int could cut anything
            // off. A float such as 3.0 is not an integer to the JSON library and is reported.
            if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                value.get<std::int64_t>() <= std::numeric_limits<int>::max())
                d.layer = static_cast<int>(value.get<std::int64_t>());
            else
                report(path, "\"layer\" must be a whole number from 0, not " + SceneJson::Describe(value));
        } else if (key == "position") {
            // When the conversion fails the optional stays empty, exactly as if the key had not
            // been written. The other vectors work the same way.
            if (auto v = SceneJson::AsVector3(value))
                d.position = v;
            else
                report(path, "\"position\" must be [x, y] or [x, y, z], not " + SceneJson::Describe(value));
        } else if (key == "rotation") {
            if (auto v = SceneJson::AsVector3(value, false))
                d.rotation = v;
            else
                report(path,
                       "\"rotation\" must be Euler degrees [x, y, z], not " + SceneJson::Describe(value));
        } else if (key == "scale") {
            if (auto v = SceneJson::AsVector3(value, true, 1))
                d.scale = v;
            else
                report(path, "\"scale\" must be [x, y] or [x, y, z], not " + SceneJson::Describe(value));
        } else if (key == "rect") {
            if (!value.is_object()) {
                report(path, "\"rect\" must be an object, not " + SceneJson::Describe(value));
                continue;
            }
            RectDescription r;
            for (const auto& [rk, rv] : value.items()) {
                // Picks the member that the key names, so that one conversion and one message
                // serve them all; null marks an unknown key.
                std::optional<Vector2>* slot = rk == "anchorMin"   ? &r.anchorMin
                                               : rk == "anchorMax" ? &r.anchorMax
                                               : rk == "pivot"     ? &r.pivot
                                               : rk == "size"      ? &r.size
                                               : rk == "position"  ? &r.position
                                                                   : nullptr;
                if (!slot) {
                    report(path, "unknown key \"" + rk +
                                     "\" in \"rect\" (anchorMin, anchorMax, pivot, size, position)");
                } else if (auto v = SceneJson::AsVector2(rv)) {
                    *slot = v;
                } else {
                    report(path, "\"rect." + rk + "\" must be [x, y], not " + SceneJson::Describe(rv));
                }
            }
            // Set even when the object was empty or none of its entries fitted, so a filled `rect`
            // does not mean that any value inside it is filled.
            d.rect = r;
        } else if (key == "components") {
            if (!value.is_array()) {
                report(path, "\"components\" must be an array, not " + SceneJson::Describe(value));
                continue;
            }
            for (const Json& c : value) {
                if (!c.is_object()) {
                    report(path, "a component must be an object, not " + SceneJson::Describe(c));
                    continue;
                }
                ComponentDescription cd;
                // Becomes true only for a non-empty text, so a missing type, a type that is not a
                // text and "" all lead to the same report after the loop.
                bool typed = false;
                for (const auto& [ck, cv] : c.items()) {
                    if (ck == "type") {
                        if (cv.is_string()) {
                            cd.type = cv.get<std::string>();
                            typed = !cd.type.empty();
                        }
                    } else if (ck == "fields") {
                        if (cv.is_object())
                            cd.fields = cv;
                        else
                            report(path, "\"fields\" must be an object, not " + SceneJson::Describe(cv));
                    } else if (ck == "enabled") {
                        if (cv.is_boolean())
                            cd.enabled = cv.get<bool>();
                        else
                            report(path, "\"enabled\" must be true or false, not " + SceneJson::Describe(cv));
                    } else {
                        report(path, "unknown key \"" + ck + "\" in a component (type, fields, enabled)");
                    }
                }
                // Tested after the loop because the type may come later than the other keys.
                // Problems in those keys have been reported by then, even though the component is
                // dropped.
                if (!typed) {
                    report(path, "a component needs a \"type\" (a registered class name)");
                    continue;
                }
                d.components.push_back(std::move(cd));
            }
        } else if (key == "children") {
            if (!value.is_array()) {
                report(path, "\"children\" must be an array, not " + SceneJson::Describe(value));
                continue;
            }
            // The root has depth 0, so a node at depth 200 is itself kept but loses its children,
            // with one report for the whole array. An empty array there is harmless and passes
            // silently.
            if (depth >= MaxDepth && !value.empty()) {
                report(path, "nodes are nested more than " + std::to_string(MaxDepth) +
                                 " deep; the children are left out");
                continue;
            }
            for (const Json& child : value) {
                // Without this check Parse would return an empty description for the bad entry,
                // and it would be added as a child.
                if (!child.is_object()) {
                    report(path, "a child must be a node object, not " + SceneJson::Describe(child));
                    continue;
                }
                d.children.push_back(Parse(child, path, report, depth + 1));
            }
        } else {
            // Reporting unknown keys makes a misspelling such as "postion" visible instead of
            // leaving the node quietly at its default.
            report(path,
                   "unknown key \"" + key +
                       "\" (name, active, layer, position, rotation, scale, rect, components, children, "
                       "template)");
        }
    }
    return d;
}

} // namespace Kavro
