// The toolbox's screen picking: a ray from the camera through a screen point, cast against the
// colliders of the world (the 2D colliders, each at its node's depth) on a named layer or a
// layer mask, and the ray's meeting with the ground plane.
#pragma once

#include <string>
#include <vector>

#include "platform/math/Ray.h"
#include "platform/math/Vector.h"

namespace Kavro {

class Camera;
class Collider2D;

// What a ray met: the collider, the point and how far along the ray it lies.
struct RaycastHit {
    Collider2D* collider = nullptr;
    Vector3 point;
    float distance = 0;
    explicit operator bool() const { return collider != nullptr; }
};

// A plane of all points p with normal . p + distance = 0.
struct Plane {
    Vector3 normal{0, 1, 0};
    float distance = 0;
    // Where along the ray it meets the plane; false when it runs parallel or meets it behind.
    bool Raycast(const Ray& ray, float& enter) const;
};

namespace KUtil {

// The plane through the origin whose normal is the up axis.
extern const Plane g_GroundPlane;

// The ray from the camera through the screen point (origin on the camera's plane, along its
// forward axis).
Ray ScreenPointToRay(const Camera& camera, Vector3 scnPos);

// The nearest hit up to 99999 units on the named layer (the empty text: every layer).
bool RaycastScreen(Camera* camera, Vector3 scnPos, RaycastHit& hit, const std::string& layerName = {});
std::vector<RaycastHit> RaycastAllScreen(Camera* camera, Vector3 scnPos, const std::string& layerName = {});
// The same through the main camera.
bool RaycastScreen(Vector3 scnPos, RaycastHit& hit, const std::string& layerName = {});
// Through the main camera, on the layers of the mask, up to 9999 units.
bool RaycastScreen(Vector3 scnPos, RaycastHit& hit, int layerMask);
std::vector<RaycastHit> RaycastScreenAll(Vector3 scnPos, int layerMask);
// Where the camera ray meets g_GroundPlane; false with hit = (0, 0, 0) when it misses.
bool RaycastGround(Camera* camera, Vector3 scnPos, Vector3& hit);

} // namespace KUtil
} // namespace Kavro
