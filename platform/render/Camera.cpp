/*
 * Keeps a list of the enabled cameras, chooses the main one from it, and converts points between
 * world, viewport and reference-screen space. The screen conversions go through the viewport ones,
 * so the view's size and the camera's position are applied in one pair of inverse functions. The
 * list holds plain pointers, so a camera must be disabled before it is destroyed.
 */
#include "platform/render/Camera.h"

#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/DrawList.h"
#include "platform/render/HierarchyOrder.h"

#include <vector>

namespace Kavro {

KAVRO_REGISTER_TYPE(Camera, "Kavro.Camera")
    .Base<Component>()
    .Field("orthographicSize", &Camera::orthographicSize)
    .Field("backgroundColor", &Camera::backgroundColor)
    .Field("depth", &Camera::depth);

namespace {
// The enabled cameras of the one engine, in the order they were enabled.
std::vector<Camera*>& EnabledCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
} // namespace

void Camera::OnEnable() {
    EnabledCameras().push_back(this);
}

void Camera::OnDisable() {
    std::erase(EnabledCameras(), this);
}

Camera* Camera::Main() {
    Camera* best = nullptr;
    bool tied = false;
    for (Camera* c : EnabledCameras()) {
        // A higher depth also clears the tie: depths 0, 5, 5, 7 tie at 5, but 7 then wins alone
        // and no hierarchy path is needed.
        if (!best || c->depth > best->depth)
            best = c, tied = false;
        else if (c->depth == best->depth)
            tied = true;
    }
    if (!tied) return best;
    // Several at the highest depth: the first in hierarchy order, as a search would find it.
    std::vector<int> bestPath, path;
    HierarchyPath(best->GetNode(), *best, bestPath);
    for (Camera* c : EnabledCameras()) {
        if (c == best || c->depth != best->depth) continue;
        HierarchyPath(c->GetNode(), *c, path);
        // Vectors compare element by element, so {0, 2} comes before {1}; the swap keeps bestPath
        // in step with best.
        if (path < bestPath) best = c, bestPath.swap(path);
    }
    return best;
}

float Camera::Aspect() const {
    return kReferenceWidth / kReferenceHeight;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 eye = GetTransform().Position();
    // A size of 5 shows 10 units of height, so a point 5 above the camera gets 5 / 10 + 0.5 = 1,
    // the top edge.
    float h = orthographicSize * 2.0f, w = h * Aspect();
    return {(world.x - eye.x) / w + 0.5f, (world.y - eye.y) / h + 0.5f, world.z - eye.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
    Vector3 eye = GetTransform().Position();
    float h = orthographicSize * 2.0f, w = h * Aspect();
    return {eye.x + (vp.x - 0.5f) * w, eye.y + (vp.y - 0.5f) * h, eye.z + vp.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 vp = WorldToViewportPoint(world);
    return {vp.x * kReferenceWidth, vp.y * kReferenceHeight, vp.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint({screen.x / kReferenceWidth, screen.y / kReferenceHeight, screen.z});
}

} // namespace Kavro
