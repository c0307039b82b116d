// An orthographic camera looking along +z: maps world units to the reference screen
// (1920 x 1080 pixels). Screen points have their origin bottom-left, y up; viewport points are
// the same in 0..1.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Vector.h"

namespace Kavro {

class Camera : public Component {
public:
    // Half of the visible height in world units.
    float orthographicSize = 5.0f;
    Color backgroundColor{0.1f, 0.1f, 0.15f, 1.0f};
    // Cameras with a higher depth win the "main camera" choice.
    int depth = 0;

    // The enabled camera with the highest depth (the first in hierarchy order on ties), or
    // null. Cameras join a list when enabled, so this searches no tree.
    static Camera* Main();

    float Aspect() const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Screen points (bottom-left origin, y up) to draw-list points (top-left origin, y down).
inline Vector2 ScreenToDrawPoint(Vector2 screen) {
    return {screen.x, 1080.0f - screen.y};
}

} // namespace Kavro
