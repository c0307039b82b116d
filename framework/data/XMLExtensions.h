// Typed reads of XML nodes: attributes as texts, truth values, numbers and vectors (with
// defaults, or reference forms that say whether reading worked), children by path expression,
// and node texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "platform/math/Color.h"
#include "platform/math/Vector.h"

namespace Kavro {

class XMLExtensions {
public:
    XMLExtensions() = delete;

    static bool HasAttribute(const pugi::xml_node& node, std::string_view name);

    // The attribute's value; the empty text when absent.
    static std::string GetAttr(const pugi::xml_node& node, std::string_view name);
    // False when absent (`result` left alone).
    static bool GetAttr(const pugi::xml_node& node, std::string_view name, std::string* result);

    // The value as a truth value (true or false in any letter case): `defaultValue` when
    // absent, false when present but not a truth value.
    static bool GetAttrBool(const pugi::xml_node& node, std::string_view name, bool defaultValue);
    // Whether reading worked: false when absent (`result` left alone) or not a truth value
    // (`result` set to false).
    static bool GetAttrBool(const pugi::xml_node& node, std::string_view name, bool* result);

    // The value as a number: the default when absent, 0 when present but not a number.
    static std::int32_t GetAttrInt(const pugi::xml_node& node, std::string_view name,
                                   std::int32_t defualtValue);
    static float GetAttrFloat(const pugi::xml_node& node, std::string_view name, float defaultValue);
    // Reference forms as GetAttrBool's (0 on a failed read).
    static bool GetAttrInt(const pugi::xml_node& node, std::string_view name, std::int32_t* result);
    static bool GetAttrFloat(const pugi::xml_node& node, std::string_view name, float* result);

    // Three numbers separated by spaces (KUtil::TryParse): `dv` when absent or fewer than three
    // pieces; a piece that is not a number reads as 0.
    static Vector3 GetAttrVector3(const pugi::xml_node& node, std::string_view name, Vector3 dv);
    static Vector3 GetAttrVector3(const pugi::xml_node& node, std::string_view name) {
        return GetAttrVector3(node, name, Vector3(0, 0, 0));
    }
    // False when absent; otherwise whether the value had three pieces (`result` set then).
    static bool GetAttrVector3(const pugi::xml_node& node, std::string_view name, Vector3* result);

    // Colours from hexadecimal texts are not supported: always (0, 0, 0).
    static Color GetAttrHexColor(std::string_view strValue);

    // The first node / all nodes that the path expression `name` selects under the node. An
    // invalid expression is a pugi::xpath_exception.
    static pugi::xml_node GetChild(const pugi::xml_node& node, const std::string& name);
    static pugi::xpath_node_set GetChilds(const pugi::xml_node& node, const std::string& name);

    // The inner text (all text below it, in document order) of the first node `nodeName`
    // selects; `defaultValue` when it selects none.
    static std::string GetNodeValue(const pugi::xml_node& node, const std::string& nodeName,
                                    std::string_view defaultValue);
    // The inner text of the node's first child, trimmed of white space; empty without a child.
    static std::string GetNodeValue(const pugi::xml_node& node);

    // All text below `node`, in document order.
    static std::string InnerText(const pugi::xml_node& node);
};

} // namespace Kavro
