// Routes the pointer to the user interface at the start of every frame (install it after
// Input, which latches the pointer first). The pointer is tested against what the render
// system drew last frame, topmost first; the first element hit takes it. Presses and releases
// go to the nearest button or input field on the hit element's node or above it, a press
// moves the keyboard focus, and this frame's typed text and editing keys go to the focused
// field. A press that lands on any pointer target is marked as over the UI, so world picking
// leaves it alone.
//
// A backend may set a minimum target size (a fingertip on a small screen): a control drawn
// smaller than that also takes a press near it, within that size around its centre, when the
// press hit no control itself and the control lies above whatever the press did hit. The
// nearest such control wins; what is drawn does not change.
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
    // The smallest width and height, in reference pixels, a control takes presses in; 0 (the
    // default) takes them only where it is drawn.
    void SetMinimumTargetSize(float referencePixels) { minimumTarget_ = referencePixels; }
    float MinimumTargetSize() const { return minimumTarget_; }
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
    // The index (draw order) of the topmost live target under the point, or -1.
    int TopmostAt(Engine& engine, Vector2 screenPoint) const;
    static Control ControlOf(Graphic* hit);
    // The nearest small control drawn above target `above` whose grown target holds the point.
    Control NearbyControl(Engine& engine, Vector2 screenPoint, int above) const;
    void Press(Engine& engine, Input& input);
    void Release(Engine& engine, Input& input);

    Handle<Button> pressed_;
    Handle<Node> selected_;
    float minimumTarget_ = 0;
};

} // namespace Kavro
