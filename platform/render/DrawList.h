// What one frame draws, in order: textured triangles, text runs and blurs, in reference-screen
// pixels (1920 x 1080, origin top-left, y down). Backends only replay it; tests read it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Color.h"
#include "platform/math/Vector.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

namespace Kavro {

class Node;

inline constexpr float kReferenceWidth = 1920.0f;
inline constexpr float kReferenceHeight = 1080.0f;

struct DrawVertex {
    Vector2 position; // reference pixels, top-left origin
    Color color;      // multiplied with the texture
    Vector2 uv;       // 0..1 of the texture
    bool operator==(const DrawVertex&) const = default;
};

struct DrawCommand {
    enum class Kind { Triangles, Text, Blur };
    Kind kind = Kind::Triangles;

    // Triangles: null texture draws plain colour.
    std::shared_ptr<const Texture> texture;
    std::vector<DrawVertex> vertices;
    std::vector<int> indices;

    // Text: one run of one font, size and colour; `position` is the top-left of its line box.
    std::string text;
    std::string font; // resource path of the font
    int fontSize = 0;
    Color color;
    Vector2 position;

    // Blur: what is drawn so far inside `area` is blurred with `radius` (reference pixels).
    RectF area;
    float radius = 0;

    // Nothing outside this rectangle is drawn (reference pixels, top-left origin).
    std::optional<RectF> clip;

    // Who drew it, for tests and diagnostics (no name is copied per command).
    std::uint64_t nodeId = 0;
    Handle<const Node> node;
    // The drawing node's name; empty once that node is gone.
    const std::string& NodeName() const;

    bool SameAs(const DrawCommand& o) const;
    // Back to a new command, keeping the storage of its lists and texts.
    void Reset();
};

struct DrawList {
    Color clearColor = Color::Black();
    std::vector<DrawCommand> commands;

    // Empties the list; the commands' storage is kept for the next frame's commands.
    void Clear();
    // Appends a new command (made from kept storage when there is some).
    DrawCommand& Add();
    // Appends a textured quad from four corners (top-left, top-right, bottom-right, bottom-left).
    DrawCommand& AddQuad(std::shared_ptr<const Texture> texture, const Vector2 corners[4], Vector2 uvMin,
                         Vector2 uvMax, Color color);
    // Whether two frames would look the same (the loop skips drawing when they do).
    bool SameAs(const DrawList& other) const;
    // Commands drawn by nodes of that name, in order (for tests).
    std::vector<const DrawCommand*> ByNode(const std::string& nodeName) const;

private:
    // Commands of earlier frames, emptied, whose vectors and strings keep their capacity.
    std::vector<DrawCommand> spare_;
};

} // namespace Kavro
