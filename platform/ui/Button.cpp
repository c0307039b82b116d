/*
 * Turns the pointer's state and the button's usability into a tint on the target graphic, and runs
 * the click handlers. SetPointerState recolours at once; the late update recolours again, so a
 * changed flag, colour or group above shows without a call.
 */
#include "platform/ui/Button.h"

#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(Button, "Kavro.Button")
    .Base<Component>()
    .Field("interactable", &Button::interactable)
    .Field("keepsInputFocus", &Button::keepsInputFocus)
    .Field("targetGraphic", &Button::targetGraphic)
    .Field("normalColor", &Button::normalColor)
    .Field("pressedColor", &Button::pressedColor)
    .Field("disabledColor", &Button::disabledColor)
    .Field("onClick", &Button::onClick);

bool Button::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && CanvasGroup::AllowsInteraction(GetNode());
}

Graphic* Button::TargetGraphic() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return GetNode().GetComponent<Graphic>();
}

bool Button::Click() {
    if (!IsInteractable()) return false;
    // Copied: a handler may change the bindings or destroy the button.
    auto bindings = onClick;
    for (const MethodBinding& b : bindings)
        b.Invoke();
    listeners_.Invoke();
    return true;
}

void Button::SetPointerState(bool held, bool inside) {
    held_ = held;
    // Sliding off while still pressed leaves held_ true and inside_ false: the normal colour
    // returns, yet IsPressed() stays true.
    inside_ = held && inside;
    ApplyLook();
}

void Button::ApplyLook() {
    Graphic* g = TargetGraphic();
    if (!g) return;
    if (!IsInteractable())
        g->SetTint(disabledColor);
    else if (held_ && inside_)
        g->SetTint(pressedColor);
    else
        g->SetTint(normalColor);
}

void Button::OnLateUpdate() {
    ApplyLook();
}

void Button::OnDisable() {
    held_ = inside_ = false;
    // The tint is stored on the graphic, so it would outlast this button's activity; white
    // multiplies by one and leaves the graphic's own colour.
    if (Graphic* g = TargetGraphic()) g->SetTint(Color::White());
}

} // namespace Kavro
