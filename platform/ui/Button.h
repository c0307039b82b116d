// A pressable control: one click per press, fired when the pointer is released over the same
// button that took the press (the user-interface event system routes the pointer to it). It
// gives its target graphic a pressed tint while held and a dimmed one when it cannot be used.
// A click runs the bindings set in the scene, then the listeners added in code.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/scene/MethodBinding.h"
#include "platform/ui/UIEvent.h"

namespace Kavro {

class Graphic;

class Button : public Component {
public:
    bool interactable = true;
    // Pressing the button leaves the keyboard with the text field that has it (a show-password
    // button beside its field), instead of ending the edit as a press elsewhere does.
    bool keepsInputFocus = false;
    // The graphic that shows the button's state; unset means the graphic on the button's node.
    Handle<Graphic> targetGraphic;
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    // Calls set up in the scene, run in order on every click.
    std::vector<MethodBinding> onClick;

    UIEvent<>::ListenerId AddListener(UIEvent<>::Listener listener) {
        return listeners_.AddListener(std::move(listener));
    }
    void RemoveListener(UIEvent<>::ListenerId id) { listeners_.RemoveListener(id); }
    void RemoveAllListeners() { listeners_.RemoveAllListeners(); }

    // Its own flag, enabled on an active node, and no alpha group above forbids it.
    bool IsInteractable() const;
    Graphic* TargetGraphic() const;

    // Runs the click (bindings, then listeners) when the button can be used; returns whether it
    // ran. An error raised by a handler reaches the caller.
    bool Click();

    // Held by the pointer since a press on it.
    bool IsPressed() const { return held_; }
    // From the event system: whether the pointer holds this button and is over it.
    void SetPointerState(bool held, bool inside);

protected:
    void OnLateUpdate() override;
    void OnDisable() override;

private:
    void ApplyLook();

    UIEvent<> listeners_;
    bool held_ = false, inside_ = false;
};

} // namespace Kavro
