// Routes the pointer to the user interface at the start of every frame (install it after
// Input, which latches the pointer first). The pointer is tested against what the render
// system drew last frame, topmost first; the first element hit takes it. Presses and releases
// go to the nearest button or input field on the hit element's node or above it, a press
// moves the keyboard focus, and this frame's typed text and editing keys go to the focused
// field. A press that lands on any pointer target is marked as over the UI, so world picking
// leaves it alone.
#pragma once

#include "platform/core/EngineSystem.h"
#include "platform/core/Object.h"
#include "platform/math/Vector.h"

namespace Kavro {

class Button;
class Graphic;
class Input;
class InputField;
class Node;

class UIEventSystem : public EngineSystem {
public:
    void BeginFrame(Engine& engine) override;

    // The topmost element drawn last frame under a screen point (bottom-left origin), or null.
    Graphic* Raycast(Engine& engine, Vector2 screenPoint) const;
    // The button held by the pointer since its press, or null.
    Button* PressedButton() const { return pressed_.Get(); }
    // The node of the control the last press landed on (a button or an input field), kept
    // after the release and until a press lands elsewhere; null when it hit no control.
    Node* SelectedNode() const { return selected_.Get(); }

    static UIEventSystem* Of(Engine& engine);

private:
    struct Control {
        Button* button = nullptr;
        InputField* field = nullptr;
    };
    Control ControlAt(Engine& engine, Vector2 screenPoint) const;
    void Press(Engine& engine, Input& input);
    void Release(Engine& engine, Input& input);

    Handle<Button> pressed_;
    Handle<Node> selected_;
};

} // namespace Kavro
