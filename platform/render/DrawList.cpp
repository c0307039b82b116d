/*
 * Records draw commands and compares whole lists, command by command, so the same commands in
 * another order count as different.
 */
#include "platform/render/DrawList.h"

namespace Kavro {

bool DrawCommand::SameAs(const DrawCommand& o) const {
    // Textures compare by id and version, not by pointer; a missing one counts as {0, 0}.
    auto textureKey = [](const std::shared_ptr<const Texture>& t) {
        return t ? std::pair{t->Id(), t->Version()} : std::pair<std::uint64_t, std::uint64_t>{0, 0};
    };
    // nodeName is not compared, so commands that differ only there are the same.
    return kind == o.kind && textureKey(texture) == textureKey(o.texture) && vertices == o.vertices &&
           indices == o.indices && text == o.text && font == o.font && fontSize == o.fontSize &&
           color == o.color && position == o.position && area == o.area && radius == o.radius && clip == o.clip;
}

DrawCommand& DrawList::AddQuad(std::shared_ptr<const Texture> texture, const Vector2 corners[4], Vector2 uvMin,
                               Vector2 uvMax, Color color) {
    DrawCommand& c = commands.emplace_back();
    c.kind = DrawCommand::Kind::Triangles;
    c.texture = std::move(texture);
    c.vertices = {{corners[0], color, {uvMin.x, uvMin.y}},
                  {corners[1], color, {uvMax.x, uvMin.y}},
                  {corners[2], color, {uvMax.x, uvMax.y}},
                  {corners[3], color, {uvMin.x, uvMax.y}}};
    // The two triangles share the diagonal from corner 0 to corner 2, so the corners must run
    // around the outline in order.
    c.indices = {0, 1, 2, 0, 2, 3};
    return c;
}

bool DrawList::SameAs(const DrawList& other) const {
    if (!(clearColor == other.clearColor) || commands.size() != other.commands.size()) return false;
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (!commands[i].SameAs(other.commands[i])) return false;
    return true;
}

// The pointers lead into commands and hold only as long as that list is neither changed nor
// destroyed.
std::vector<const DrawCommand*> DrawList::ByNode(const std::string& nodeName) const {
    std::vector<const DrawCommand*> out;
    for (const auto& c : commands)
        if (c.nodeName == nodeName) out.push_back(&c);
    return out;
}

} // namespace Kavro
