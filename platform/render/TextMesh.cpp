/*
 * Draws world text as one command per non-empty line, centred on the node's projected position.
 * The world-space character size is first converted to a whole pixel size, which the current
 * FontEngine then uses to measure line height and width.
 */
#include "platform/render/TextMesh.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/ui/Canvas.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(TextMesh, "Kavro.TextMesh")
    .Base<WorldRenderer>()
    .Field("text", &TextMesh::text)
    .Field("font", &TextMesh::font)
    .Field("characterSize", &TextMesh::characterSize)
    .Field("color", &TextMesh::color);

void TextMesh::Draw(DrawContext& ctx) {
    if (!ctx.camera || text.empty() || characterSize <= 0) return;
    Color c = color;
    // The world pass runs outside the canvas group steps, so the fading of the enclosing groups is
    // gathered here by climbing the parents.
    for (const Node* n = &GetNode(); n; n = n->Parent())
        for (CanvasGroup* g : n->GetComponents<CanvasGroup>())
            if (g->IsActiveAndEnabled()) c.a *= g->alpha;
    if (c.a <= 0) return;
    // The camera shows twice orthographicSize in height. With a value of 5, one world unit is a
    // tenth of kReferenceHeight.
    float pixelsPerUnit = kReferenceHeight / (2 * ctx.camera->orthographicSize);
    int size = static_cast<int>(
        std::lround(characterSize * std::fabs(GetTransform().LossyScale().y) * pixelsPerUnit));
    if (size < 1) return;
    std::vector<std::string> lines;
    std::stringstream in(text);
    // An empty line in the middle keeps its row, while a single trailing newline adds none: "a\n"
    // is one line.
    for (std::string line; std::getline(in, line, '\n');)
        lines.push_back(line);
    FontEngine& fonts = FontEngine::Current();
    float lineHeight = fonts.LineHeight(font, size);
    Vector3 screen = ctx.camera->WorldToScreenPoint(GetTransform().Position());
    Vector2 centre = ScreenToDrawPoint({screen.x, screen.y});
    // Three lines of height 20 start 30 above the centre.
    float top = centre.y - lineHeight * static_cast<float>(lines.size()) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        DrawCommand& cmd = ctx.list.Add();
        cmd.kind = DrawCommand::Kind::Text;
        cmd.text = lines[i];
        cmd.font = font;
        cmd.fontSize = size;
        cmd.color = c;
        cmd.position = {centre.x - fonts.Advance(font, size, lines[i]) / 2,
                        top + lineHeight * static_cast<float>(i)};
        ctx.Tag(GetNode());
    }
}

} // namespace Kavro
