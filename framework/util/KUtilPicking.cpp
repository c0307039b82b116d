/*
 * Finds what lies under a screen point. ScreenPointToRay builds the ray, CastAll tests it against
 * each 2D collider on the wanted layers and sorts the hits, and First reduces the list to the
 * nearest one. The overloads differ in how they choose the camera, the layers and the reach.
 * RaycastGround skips the colliders and meets the ray with g_GroundPlane.
 */
#include "framework/util/KUtilPicking.h"

#include <algorithm>
#include <cmath>

#include "framework/util/EngineExtensions.h"
#include "framework/util/KLogger.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/input/Collider2D.h"
#include "platform/render/Camera.h"

namespace Kavro {

// Solves normal . (origin + t * direction) + distance = 0 for t. From (0, 10, 0) straight down to
// the ground plane, `along` is -1 and `enter` is -(10 + 0) / -1 = 10. A plane behind the ray still
// sets a negative `enter`, and an origin exactly on the plane counts as a miss.
bool Plane::Raycast(const Ray& ray, float& enter) const {
    float along = Vector3::Dot(ray.direction, normal);
    if (std::fabs(along) < 1e-6f) {
        enter = 0;
        return false;
    }
    enter = -(Vector3::Dot(ray.origin, normal) + distance) / along;
    return enter > 0;
}

namespace KUtil {

const Plane g_GroundPlane{{0, 1, 0}, 0};

namespace {

constexpr float kLongReach = 99999, kShortReach = 9999;

// -1 (every layer) for the empty name; 0 (with a log line) for a name that no layer has.
int LayerMaskOf(const std::string& layerName) {
    if (layerName.empty()) return -1;
    int layer = Layers::NameToLayer(layerName);
    if (layer < 0) {
        KLogger::WriteWarning("KUtil.RaycastScreen: there is no layer \"{0}\".", layerName);
        return 0;
    }
    // Layer 5 gives 32. The shift is unsigned so that layer 31 can use the top bit.
    return static_cast<int>(1u << layer);
}

std::vector<RaycastHit> CastAll(Camera* camera, Vector3 scnPos, int layerMask, float reach) {
    std::vector<RaycastHit> hits;
    if (!camera) {
        KLogger::WriteWarning("KUtil.RaycastScreen: there is no camera to pick through.");
        return hits;
    }
    Ray ray = ScreenPointToRay(*camera, scnPos);
    for (Collider2D* c : camera->GetEngine().FindObjectsOfType<Collider2D>()) {
        if (!EngineExtensions::Contains(layerMask, c->GetNode().Layer())) continue;
        // Where the ray crosses the collider's depth.
        float depth = c->GetTransform().Position().z;
        // A ray that stays at one depth never crosses another, and the division below would blow
        // up.
        if (std::fabs(ray.direction.z) < 1e-6f) continue;
        // With the origin at z = -10, a forward z of 1 and a collider at z = 0, the distance is
        // 10.
        float distance = (depth - ray.origin.z) / ray.direction.z;
        if (distance < 0 || distance > reach) continue;
        Vector3 at = ray.GetPoint(distance);
        if (c->OverlapPoint({at.x, at.y})) hits.push_back({c, at, distance});
    }
    // Nearest first; at the same depth the one drawn on top (made later) first.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.collider->GetNode().InstanceId() > b.collider->GetNode().InstanceId();
    });
    return hits;
}

bool First(const std::vector<RaycastHit>& hits, RaycastHit& hit) {
    // `hit` is overwritten on a miss too, so no earlier result survives in it.
    hit = hits.empty() ? RaycastHit{} : hits.front();
    return !hits.empty();
}

} // namespace

Ray ScreenPointToRay(const Camera& camera, Vector3 scnPos) {
    Vector3 origin = camera.ScreenToWorldPoint({scnPos.x, scnPos.y, 0});
    return Ray{origin, camera.GetTransform().Forward()};
}

bool RaycastScreen(Camera* camera, Vector3 scnPos, RaycastHit& hit, const std::string& layerName) {
    return First(RaycastAllScreen(camera, scnPos, layerName), hit);
}

std::vector<RaycastHit> RaycastAllScreen(Camera* camera, Vector3 scnPos, const std::string& layerName) {
    int mask = LayerMaskOf(layerName);
    // An unknown layer name ends here, after its own warning, without looking at the camera.
    if (mask == 0) return {};
    return CastAll(camera, scnPos, mask, kLongReach);
}

bool RaycastScreen(Vector3 scnPos, RaycastHit& hit, const std::string& layerName) {
    return RaycastScreen(Camera::Main(), scnPos, hit, layerName);
}

bool RaycastScreen(Vector3 scnPos, RaycastHit& hit, int layerMask) {
    return First(RaycastScreenAll(scnPos, layerMask), hit);
}

std::vector<RaycastHit> RaycastScreenAll(Vector3 scnPos, int layerMask) {
    return CastAll(Camera::Main(), scnPos, layerMask, kShortReach);
}

bool RaycastGround(Camera* camera, Vector3 scnPos, Vector3& hit) {
    // Cleared before the first test, so each way of failing leaves zeros.
    hit = Vector3::Zero();
    if (!camera) return false;
    Ray ray = ScreenPointToRay(*camera, scnPos);
    float enter = 0;
    if (!g_GroundPlane.Raycast(ray, enter)) return false;
    hit = ray.GetPoint(enter);
    return true;
}

} // namespace KUtil
} // namespace Kavro
