/*
 * Builds a frame's commands from recycled storage and compares frames by what they would show.
 * Clearing moves the commands to a spare list, and adding takes them back from there before
 * allocating new ones. A reference to a command holds only until the next one is added or the list
 * is cleared, as the vector may move its elements.
 */
#include "platform/render/DrawList.h"

#include "platform/core/Node.h"

namespace Kavro {

const std::string& DrawCommand::NodeName() const {
    static const std::string none;
    const Node* n = node.Get();
    return n ? n->Name() : none;
}

// Each field has to be put back here, or a recycled command would carry a value over from an
// earlier frame; clear() keeps the capacity of vectors and strings.
void DrawCommand::Reset() {
    kind = Kind::Triangles;
    texture.reset();
    vertices.clear();
    indices.clear();
    text.clear();
    font.clear();
    fontSize = 0;
    color = Color{};
    position = Vector2{};
    area = RectF{};
    radius = 0;
    clip.reset();
    nodeId = 0;
    node.Reset();
}

void DrawList::Clear() {
    for (DrawCommand& c : commands) {
        c.texture.reset(); // textures are not held by emptied commands
        c.node.Reset();
        spare_.push_back(std::move(c));
    }
    commands.clear();
}

DrawCommand& DrawList::Add() {
    if (spare_.empty()) return commands.emplace_back();
    DrawCommand& c = commands.emplace_back(std::move(spare_.back()));
    spare_.pop_back();
    // A spare still holds its old vertices, text and clip, since clearing the list released just
    // its texture and node.
    c.Reset();
    return c;
}

// The node is left out, as it does not change the picture. Textures compare by id and version, so
// a new version of the same texture counts as a difference.
bool DrawCommand::SameAs(const DrawCommand& o) const {
    auto textureKey = [](const std::shared_ptr<const Texture>& t) {
        return t ? std::pair{t->Id(), t->Version()} : std::pair<std::uint64_t, std::uint64_t>{0, 0};
    };
    return kind == o.kind && textureKey(texture) == textureKey(o.texture) && vertices == o.vertices &&
           indices == o.indices && text == o.text && font == o.font && fontSize == o.fontSize &&
           color == o.color && position == o.position && area == o.area && radius == o.radius &&
           clip == o.clip;
}

DrawCommand& DrawList::AddQuad(std::shared_ptr<const Texture> texture, const Vector2 corners[4],
                               Vector2 uvMin, Vector2 uvMax, Color color) {
    DrawCommand& c = Add();
    c.texture = std::move(texture);
    c.vertices = {{corners[0], color, {uvMin.x, uvMin.y}},
                  {corners[1], color, {uvMax.x, uvMin.y}},
                  {corners[2], color, {uvMax.x, uvMax.y}},
                  {corners[3], color, {uvMin.x, uvMax.y}}};
    // The two triangles share the diagonal from top-left (0) to bottom-right (2).
    c.indices = {0, 1, 2, 0, 2, 3};
    return c;
}

bool DrawList::SameAs(const DrawList& other) const {
    if (!(clearColor == other.clearColor) || commands.size() != other.commands.size()) return false;
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (!commands[i].SameAs(other.commands[i])) return false;
    return true;
}

std::vector<const DrawCommand*> DrawList::ByNode(const std::string& nodeName) const {
    std::vector<const DrawCommand*> out;
    for (const auto& c : commands)
        if (c.NodeName() == nodeName) out.push_back(&c);
    return out;
}

} // namespace Kavro
