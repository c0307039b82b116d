#include "framework/data/XMLExtensions.h"

#include <charconv>
#include <system_error>

#include "framework/util/KUtilParse.h"
#include "framework/util/TextParsing.h"

namespace Kavro {
namespace {

using TextParsing::EqualsIgnoringAsciiCase;
using TextParsing::ParseNumber;
using TextParsing::Trim;

bool ParseTruth(std::string_view text, bool& value) {
    text = Trim(text);
    if (EqualsIgnoringAsciiCase(text, "true"))
        value = true;
    else if (EqualsIgnoringAsciiCase(text, "false"))
        value = false;
    else
        return false;
    return true;
}

// pugixml needs a null-terminated name, which a string_view does not promise, hence the copy. A
// missing attribute comes back as an empty handle that tests false.
pugi::xml_attribute Attribute(const pugi::xml_node& node, std::string_view name) {
    return node.attribute(std::string(name).c_str());
}

// Depth first in document order, so <a>x<b>y</b>z</a> gives "xyz". Comments and processing
// instructions are skipped.
void AppendText(const pugi::xml_node& node, std::string& out) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out += child.value();
        else if (child.type() == pugi::node_element)
            AppendText(child, out);
    }
}

} // namespace

bool XMLExtensions::HasAttribute(const pugi::xml_node& node, std::string_view name) {
    return static_cast<bool>(Attribute(node, name));
}

// A missing attribute and an empty one both give ""; the overload with a result pointer tells them
// apart.
std::string XMLExtensions::GetAttr(const pugi::xml_node& node, std::string_view name) {
    return Attribute(node, name).value();
}

// A missing attribute leaves *result as it was.
bool XMLExtensions::GetAttr(const pugi::xml_node& node, std::string_view name, std::string* result) {
    pugi::xml_attribute a = Attribute(node, name);
    if (!a) return false;
    if (result) *result = a.value();
    return true;
}

bool XMLExtensions::GetAttrBool(const pugi::xml_node& node, std::string_view name, bool defaultValue) {
    pugi::xml_attribute a = Attribute(node, name);
    if (!a) return defaultValue;
    bool value = false;
    // The default covers absence only: "yes" gives false even when defaultValue is true.
    return ParseTruth(a.value(), value) && value;
}

bool XMLExtensions::GetAttrBool(const pugi::xml_node& node, std::string_view name, bool* result) {
    pugi::xml_attribute a = Attribute(node, name);
    if (!a) return false;
    bool value = false;
    bool ok = ParseTruth(a.value(), value);
    // Unreadable text still overwrites *result, with false, whereas a missing attribute returned
    // earlier without touching it.
    if (result) *result = ok && value;
    return ok;
}

std::int32_t XMLExtensions::GetAttrInt(const pugi::xml_node& node, std::string_view name,
                                       std::int32_t defualtValue) {
    pugi::xml_attribute a = Attribute(node, name);
    if (!a) return defualtValue;
    std::int32_t value = 0;
    // Present but unreadable text gives 0, not the default: "abc" with a default of 5 returns 0.
    return ParseNumber(a.value(), value) ? value : 0;
}

float XMLExtensions::GetAttrFloat(const pugi::xml_node& node, std::string_view name, float defaultValue) {
    pugi::xml_attribute a = Attribute(node, name);
    if (!a) return defaultValue;
    float value = 0;
    return ParseNumber(a.value(), value) ? value : 0.0f;
}

bool XMLExtensions::GetAttrInt(const pugi::xml_node& node, std::string_view name, std::int32_t* result) {
    pugi::xml_attribute a = Attribute(node, name);
    if (!a) return false;
    std::int32_t value = 0;
    bool ok = ParseNumber(a.value(), value);
    // As with the truth value, a failed parse stores 0 and returns false.
    if (result) *result = ok ? value : 0;
    return ok;
}

bool XMLExtensions::GetAttrFloat(const pugi::xml_node& node, std::string_view name, float* result) {
    pugi::xml_attribute a = Attribute(node, name);
    if (!a) return false;
    float value = 0;
    bool ok = ParseNumber(a.value(), value);
    if (result) *result = ok ? value : 0.0f;
    return ok;
}

Vector3 XMLExtensions::GetAttrVector3(const pugi::xml_node& node, std::string_view name, Vector3 dv) {
    pugi::xml_attribute a = Attribute(node, name);
    if (!a) return dv;
    // Starting from dv means that components TryParse does not write keep their defaults. The
    // components are separated by spaces.
    Vector3 v = dv;
    KUtil::TryParse(a.value(), v, ' ');
    return v;
}

bool XMLExtensions::GetAttrVector3(const pugi::xml_node& node, std::string_view name, Vector3* result) {
    pugi::xml_attribute a = Attribute(node, name);
    if (!a) return false;
    Vector3 v = result ? *result : Vector3();
    bool ok = KUtil::TryParse(a.value(), v, ' ');
    // Unlike the integer and float forms, a failed parse leaves *result unchanged, because parsing
    // works on a copy.
    if (ok && result) *result = v;
    return ok;
}

Color XMLExtensions::GetAttrHexColor(std::string_view) {
    return Color(0, 0, 0);
}

// The name is evaluated as an XPath expression relative to node, so "a/b" reaches a grandchild. No
// match gives an empty node, as does an expression that selects an attribute.
pugi::xml_node XMLExtensions::GetChild(const pugi::xml_node& node, const std::string& name) {
    return node.select_node(name.c_str()).node();
}

// Also XPath. The set holds handles into the document, which must outlive it, and its order is not
// guaranteed to be document order until it is sorted.
pugi::xpath_node_set XMLExtensions::GetChilds(const pugi::xml_node& node, const std::string& name) {
    return node.select_nodes(name.c_str());
}

std::string XMLExtensions::GetNodeValue(const pugi::xml_node& node, const std::string& nodeName,
                                        std::string_view defaultValue) {
    pugi::xml_node found = GetChild(node, nodeName);
    // The default stands in for a missing node only; an element that exists but is empty gives "".
    // The text is not trimmed here.
    if (!found) return std::string(defaultValue);
    return InnerText(found);
}

std::string XMLExtensions::GetNodeValue(const pugi::xml_node& node) {
    pugi::xml_node first = node.first_child();
    if (!first) return {};
    // Only the first child counts: <a>5<b>6</b></a> gives "5". An element contributes its whole
    // nested text, other kinds their own value, which includes a comment's text.
    std::string text = first.type() == pugi::node_element ? InnerText(first) : std::string(first.value());
    return std::string(Trim(text));
}

std::string XMLExtensions::InnerText(const pugi::xml_node& node) {
    // Text nodes have no children to walk, so their value is returned directly. An empty node
    // falls through and gives "".
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) return node.value();
    std::string out;
    AppendText(node, out);
    return out;
}

} // namespace Kavro
