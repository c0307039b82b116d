/*
 * Turns a mesh into one triangle command in draw coordinates and reports the box it covers in the
 * world. Draw transforms each vertex from local to world to screen to draw space, while
 * WorldBounds transforms the stored local bounds instead. Those bounds are not refreshed here, so
 * RecalculateBounds has to run after the vertices change.
 */
#include "platform/render/MeshRenderer.h"

#include <algorithm>

#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(MeshRenderer, "Kavro.MeshRenderer").Base<WorldRenderer>();

void Mesh::RecalculateBounds() {
    bounds = Bounds();
    if (vertices.empty()) return;
    // Starting from the first vertex keeps the origin out of the box unless the mesh reaches it.
    bounds.SetMinMax(vertices.front(), vertices.front());
    for (Vector3 v : vertices)
        bounds.Encapsulate(v);
}

void MeshRenderer::Draw(DrawContext& ctx) {
    if (!mesh || !ctx.camera || mesh->vertices.empty()) return;
    Color color = material ? material->color : Color::White();
    color.a *= ctx.alpha;
    if (color.a <= 0) return;
    Matrix4x4 m = GetTransform().LocalToWorldMatrix();
    DrawCommand& cmd = ctx.list.Add();
    cmd.kind = DrawCommand::Kind::Triangles;
    if (material) cmd.texture = material->texture;
    cmd.vertices.reserve(mesh->vertices.size());
    for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
        Vector3 s = ctx.camera->WorldToScreenPoint(m.MultiplyPoint(mesh->vertices[i]));
        // A mesh with fewer texture coordinates than vertices uses (0, 0) for the rest.
        Vector2 uv = i < mesh->uv.size() ? mesh->uv[i] : Vector2{};
        // Texture rows run top to bottom; mesh v runs bottom to top.
        cmd.vertices.push_back({ScreenToDrawPoint({s.x, s.y}), color, {uv.x, 1 - uv.y}});
    }
    for (int index : mesh->triangles)
        if (index >= 0 && static_cast<std::size_t>(index) < mesh->vertices.size())
            cmd.indices.push_back(index);
    // Integer division trims the list to whole triangles: 8 indices become 6.
    cmd.indices.resize(cmd.indices.size() / 3 * 3);
    // Tag marks the last command in the list, so it has to follow Add.
    ctx.Tag(GetNode());
}

bool MeshRenderer::WorldBounds(Bounds& out) const {
    if (!mesh) return false;
    Matrix4x4 m = GetTransform().LocalToWorldMatrix();
    Vector3 lo = mesh->bounds.Min(), hi = mesh->bounds.Max();
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: i = 5 takes the high x, low y and high z. All eight are
        // needed because a rotation can make any of them the outermost.
        Vector3 c{i & 4 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 1 ? hi.z : lo.z};
        Vector3 w = m.MultiplyPoint(c);
        if (first)
            out.SetMinMax(w, w), first = false;
        else
            out.Encapsulate(w);
    }
    return true;
}

} // namespace Kavro
