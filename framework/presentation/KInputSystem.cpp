/*
 * Reads the pointer once per frame, stores its position and movement, and raises the touch events
 * from them. The static queries answer from the values stored by the latest instance, so they are
 * as fresh as its last update. Within a frame the order is down, drag, up, click.
 */
#include "framework/presentation/KInputSystem.h"

#include "framework/core/KEventHandler.h"
#include "framework/core/KEvents.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/render/DrawList.h"
#include "platform/ui/UIEventSystem.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(KInputSystem, "Kavro.KInputSystem").Base<Component>();

Handle<KInputSystem> KInputSystem::s_instance;

KInputSystem::KInputSystem() {
    // A later instance takes over the static queries; an earlier one still runs its own update.
    s_instance = Handle<KInputSystem>(this);
}

void KInputSystem::OnUpdate() {
    Input* input = Input::Of(GetEngine());
    if (!input) return;
    Vector2 p = input->PointerPosition();
    _mousePosition = {p.x, p.y, 0};
    // Outside the reference screen no touch event is raised and the movement is zero. The previous
    // position is kept, so leaving at x = 100 and coming back at x = 300 gives a movement of 200.
    if (p.x < 0 || p.y < 0 || p.x > kReferenceWidth || p.y > kReferenceHeight) {
        _mouseMovement = Vector3::Zero();
        return;
    }
    if (input->PointerPressed()) {
        // Resetting the previous position as well makes the movement zero in the frame of the
        // press, so a press does not raise a drag at once.
        _mouseDownPosition = _prevMouseDownPosition = _mousePosition;
        KEventHandler::ExecuteEvent(KEvents::OnTouchDown);
    }
    _mouseMovement = _mousePosition - _prevMouseDownPosition;
    _prevMouseDownPosition = _mousePosition;
    if (input->PointerHeld() && _mouseMovement.Length() > 0)
        KEventHandler::ExecuteEvent(KEvents::OnTouchDrag);
    if (input->PointerReleased()) {
        KEventHandler::ExecuteEvent(KEvents::OnTouchUp);
        // The limit is on the squared length, so press and release must lie within 0.00001 of each
        // other. Only the two end points count: a drag that returns to its start is still a click.
        if ((_mousePosition - _mouseDownPosition).SqrLength() < 1e-10f)
            KEventHandler::ExecuteEvent(KEvents::OnTouchClick);
    }
}

Vector3 KInputSystem::MousePosition() {
    KInputSystem* self = Instance();
    return self ? self->_mousePosition : Vector3::Zero();
}

Vector3 KInputSystem::MouseMovement() {
    KInputSystem* self = Instance();
    return self ? self->_mouseMovement : Vector3::Zero();
}

bool KInputSystem::IsActive() {
    KInputSystem* self = Instance();
    return self && self->GetNode().ActiveInHierarchy() && self->Enabled();
}

bool KInputSystem::IsMouseMoved() {
    return MouseMovement().Length() != 0;
}

bool KInputSystem::IsPointerOverUI() {
    return IsPointerOverUIObject(MousePosition());
}

float KInputSystem::MouseScroll() {
    // Being active implies that there is an instance, so Instance() can be used below without a
    // check.
    if (!IsActive()) return 0;
    Input* input = Input::Of(Instance()->GetEngine());
    return input ? input->ScrollDelta().y : 0;
}

bool KInputSystem::IsPointerOverUIObject(Vector3 touchPos) {
    Engine* engine = Engine::Current();
    UIEventSystem* ui = engine ? UIEventSystem::Of(*engine) : nullptr;
    return ui && ui->Raycast(*engine, {touchPos.x, touchPos.y}) != nullptr;
}

} // namespace Kavro
