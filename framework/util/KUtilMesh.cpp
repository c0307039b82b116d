/*
 * Builds small meshes, nodes and boxes for the rest of the toolbox. Every node here comes from
 * CreateNode, which may give null, so the functions that go on to add components test for that
 * first. The two transform functions share one path: Carried takes the corners from GetCorners,
 * sends each through the given mapping and grows a box around the results. No state is kept
 * between calls.
 */
#include "framework/util/KUtilMesh.h"

#include "framework/util/KUtilNodes.h"
#include "platform/core/Node.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/render/WorldRenderer.h"

namespace Kavro::KUtil {

std::shared_ptr<Mesh> CreateQuadMesh(float width, float height) {
    auto mesh = std::make_shared<Mesh>();
    float w = width / 2, h = height / 2;
    mesh->vertices = {{-w, -h, 0}, {-w, h, 0}, {w, -h, 0}, {w, h, 0}};
    mesh->uv = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // Both triangles share the edge 1-2 and run the same way round, so both face the same side.
    // Reordering the vertices means reordering these indices and the texture coordinates too.
    mesh->triangles = {0, 1, 2, 3, 2, 1};
    mesh->normals.assign(4, {0, 0, 1});
    mesh->RecalculateBounds();
    return mesh;
}

Node* CreateQuad(const std::string& name, float width, float height,
                 std::shared_ptr<const Material> material) {
    Node* node = CreateNode(name);
    if (!node) return nullptr;
    auto* renderer = node->AddComponent<MeshRenderer>();
    renderer->mesh = CreateQuadMesh(width, height);
    // Without a material the renderer keeps the one it was built with.
    if (material) renderer->material = std::move(material);
    return node;
}

Bounds FindBoundingBox(Node* model) {
    Bounds box;
    if (!model) return box;
    for (WorldRenderer* r : model->GetComponentsInChildren<WorldRenderer>(true)) {
        Bounds b;
        if (r->WorldBounds(b)) box.Encapsulate(b);
    }
    return box;
}

Node* MakeBoundingBoxLine(Node* model) {
    return CreateNode("BoundingBox", model);
}

Node* MakeBoundingBoxLine(const Bounds&, Transform* parentTM) {
    return CreateNode("BoundingBox", parentTM ? &parentTM->GetNode() : nullptr);
}

std::array<Vector3, 8> GetCorners(const Bounds& bounds, bool includePosition) {
    Vector3 c = includePosition ? bounds.center : Vector3::Zero();
    Vector3 e = bounds.extents;
    std::array<Vector3, 8> corners;
    int i = 0;
    // The index of a corner is 4 for plus x, 2 for plus y and 1 for plus z, added up: corner 5 is
    // plus x, minus y, plus z.
    for (float x : {-e.x, e.x})
        for (float y : {-e.y, e.y})
            for (float z : {-e.z, e.z})
                corners[static_cast<std::size_t>(i++)] = c + Vector3{x, y, z};
    return corners;
}

namespace {
template <class Carry>
Bounds Carried(const Bounds& bounds, Carry carry) {
    Vector3 centre = carry(bounds.center);
    // The carried centre lies among the carried corners, so starting there adds nothing foreign to
    // the box.
    Bounds box(centre, Vector3::Zero());
    // All eight corners are needed once a rotation is involved. A square from (-1, -1) to (1, 1)
    // turned by 45 degrees sends those two corners to (0, -1.41) and (0, 1.41), which alone would
    // give a box without width.
    for (Vector3 corner : GetCorners(bounds))
        box.Encapsulate(carry(corner));
    return box;
}
} // namespace

Bounds TransformBounds(const Transform& self, const Bounds& bounds) {
    return Carried(bounds, [&](Vector3 p) { return self.TransformPoint(p); });
}

Bounds InverseTransformBounds(const Transform& self, const Bounds& bounds) {
    return Carried(bounds, [&](Vector3 p) { return self.InverseTransformPoint(p); });
}

Node* MakeTextMesh(const std::string& text, Vector3 position, Color color) {
    Node* node = CreateNode("Text Mesh");
    if (!node) return nullptr;
    node->GetTransform().SetPosition(position);
    auto* mesh = node->AddComponent<TextMesh>();
    mesh->text = text;
    mesh->color = color;
    return node;
}

} // namespace Kavro::KUtil
