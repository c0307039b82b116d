// Turns the engine's one pointer (the mouse or the first touch) into the framework's global
// touch events "OnTouchDown", "OnTouchDrag", "OnTouchUp" and "OnTouchClick" (no arguments),
// and answers where the pointer is. One per run: Instance is the last one created.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Vector.h"

namespace Kavro {

class KInputSystem : public Component {
public:
    KInputSystem();

    static KInputSystem* Instance() { return s_instance.Get(); }

    // Screen pixels of the reference screen (origin bottom-left); zero without an instance.
    static Vector3 MousePosition();
    // The pointer's movement since the previous frame.
    static Vector3 MouseMovement();
    // An instance on an active node, enabled.
    static bool IsActive();
    static bool IsMouseMoved();
    static bool IsPointerOverUI();
    // The vertical scroll of this frame while active, else 0.
    static float MouseScroll();
    // Whether a user-interface element drawn last frame lies under the screen point.
    static bool IsPointerOverUIObject(Vector3 touchPos);

protected:
    void OnUpdate() override;

private:
    Vector3 _mousePosition;
    Vector3 _mouseMovement;
    Vector3 _mouseDownPosition;
    Vector3 _prevMouseDownPosition;

    static Handle<KInputSystem> s_instance;
};

} // namespace Kavro
