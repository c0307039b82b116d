/*
 * Turns each frame's pointer and text input into button presses, clicks and input-field focus.
 * BeginFrame puts the pointer's press and release in order, then passes text events to the focused
 * field. Press and Release both find their control through ControlAt: the topmost live hit target,
 * then its node's ancestors, then nearby controls with an enlarged area. The targets come from the
 * render system's list and may have gone since, so they are checked at each use; pressed_ carries
 * the held button between frames.
 */
#include "platform/ui/UIEventSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"

namespace Kavro {

namespace {

// Handlers run inside the frame: an error in one is logged, and the frame goes on.
template <class F>
void Guarded(const std::string& who, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(who + ": a handler failed: " + e.what());
    }
}

} // namespace

UIEventSystem* UIEventSystem::Of(Engine& engine) {
    return engine.GetSystem<UIEventSystem>();
}

namespace {

// Gone or hidden since it was drawn: it can no longer catch anything.
Graphic* Live(const HitTarget& t) {
    Graphic* g = t.graphic.Get();
    return g && g->IsActiveAndEnabled() && g->raycastTarget ? g : nullptr;
}

} // namespace

int UIEventSystem::TopmostAt(Engine& engine, Vector2 p) const {
    RenderSystem* render = RenderSystem::Of(engine);
    if (!render) return -1;
    const std::vector<HitTarget>& targets = render->HitTargets();
    // Searched from the end, so among overlapping targets the later one in the list wins. The
    // index is returned, not the graphic, so that NearbyControl can start just above it.
    for (int i = static_cast<int>(targets.size()) - 1; i >= 0; --i)
        if (Live(targets[static_cast<std::size_t>(i)]) && targets[static_cast<std::size_t>(i)].Contains(p))
            return i;
    return -1;
}

Graphic* UIEventSystem::Raycast(Engine& engine, Vector2 p) const {
    int i = TopmostAt(engine, p);
    return i < 0 ? nullptr : Live(RenderSystem::Of(engine)->HitTargets()[static_cast<std::size_t>(i)]);
}

UIEventSystem::Control UIEventSystem::NearbyControl(Engine& engine, Vector2 p, int above) const {
    const std::vector<HitTarget>& targets = RenderSystem::Of(engine)->HitTargets();
    Control best;
    float bestDistance = 0;
    for (std::size_t i = static_cast<std::size_t>(above + 1); i < targets.size(); ++i) {
        Graphic* g = Live(targets[i]);
        if (!g) continue;
        Control c = ControlOf(g);
        if (!c.button && !c.field) continue;
        const Vector2* q = targets[i].corners;
        float x0 = std::min({q[0].x, q[1].x, q[2].x, q[3].x}),
              x1 = std::max({q[0].x, q[1].x, q[2].x, q[3].x});
        float y0 = std::min({q[0].y, q[1].y, q[2].y, q[3].y}),
              y1 = std::max({q[0].y, q[1].y, q[2].y, q[3].y});
        float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        // Small controls are widened about their centre: with a minimum of 44, a 20 by 60 box gets
        // half sizes 22 and 30.
        float halfW = std::max((x1 - x0) / 2, minimumTarget_ / 2),
              halfH = std::max((y1 - y0) / 2, minimumTarget_ / 2);
        float dx = std::abs(p.x - cx), dy = std::abs(p.y - cy);
        if (dx > halfW || dy > halfH) continue;
        float distance = dx * dx + dy * dy;
        // The nearest centre wins; on a tie the earlier target stays.
        if ((best.button || best.field) && distance >= bestDistance) continue;
        best = c;
        bestDistance = distance;
    }
    return best;
}

UIEventSystem::Control UIEventSystem::ControlAt(Engine& engine, Vector2 p) const {
    int top = TopmostAt(engine, p);
    Control c = top < 0
                    ? Control{}
                    : ControlOf(Live(RenderSystem::Of(engine)->HitTargets()[static_cast<std::size_t>(top)]));
    // Passing top limits the search to targets above the one hit, so a small control is not
    // reached through a panel covering it. The render check is needed because TopmostAt also gives
    // -1 without a render system.
    if (c.button || c.field || minimumTarget_ <= 0 || !RenderSystem::Of(engine)) return c;
    return NearbyControl(engine, p, top);
}

UIEventSystem::Control UIEventSystem::ControlOf(Graphic* hit) {
    if (!hit) return {};
    // The nearest node with an enabled control wins, so a label inside a button finds the button;
    // one node may supply both a button and a field.
    for (Node* n = &hit->GetNode(); n; n = n->Parent()) {
        Control c;
        for (Button* b : n->GetComponents<Button>())
            if (b->IsActiveAndEnabled()) {
                c.button = b;
                break;
            }
        for (InputField* f : n->GetComponents<InputField>())
            if (f->IsActiveAndEnabled()) {
                c.field = f;
                break;
            }
        if (c.button || c.field) return c;
    }
    return {};
}

void UIEventSystem::Press(Engine& engine, Input& input) {
    Vector2 p = input.PointerPosition();
    Control c = ControlAt(engine, p);
    if (Raycast(engine, p) || c.button || c.field) input.SetPointerOverUI(true);
    // A press elsewhere takes the focus away, unless it lands on the focused field or on a button
    // with keepsInputFocus.
    if (c.field && c.field->IsInteractable()) {
        Guarded("InputField \"" + c.field->GetNode().Name() + "\"", [&] { c.field->ActivateInputField(); });
    } else if (InputField* focused = InputField::Focused();
               focused && focused != c.field && !(c.button && c.button->keepsInputFocus)) {
        Guarded("InputField \"" + focused->GetNode().Name() + "\"", [&] { focused->DeactivateInputField(); });
    }
    // The focus change may have destroyed what was hit.
    c = ControlAt(engine, p);
    if (Button* old = pressed_.Get()) old->SetPointerState(false, false);
    pressed_.Reset();
    // A button is preferred over a field on the same node, and is selected even when it is not
    // interactable.
    selected_ = c.button ? &c.button->GetNode() : c.field ? &c.field->GetNode() : nullptr;
    if (c.button && c.button->IsInteractable()) {
        pressed_ = c.button;
        c.button->SetPointerState(true, true);
    }
}

void UIEventSystem::Release(Engine& engine, Input& input) {
    Button* b = pressed_.Get();
    // Cleared before Click runs, so the handler already finds no button held. A click needs the
    // release to land on the same button, still interactable; otherwise the press is dropped.
    pressed_.Reset();
    if (!b) return;
    b->SetPointerState(false, false);
    if (ControlAt(engine, input.PointerPosition()).button != b || !b->IsInteractable()) return;
    Guarded("Button \"" + b->GetNode().Name() + "\"", [&] { b->Click(); });
}

void UIEventSystem::BeginFrame(Engine& engine) {
    Input* input = Input::Of(engine);
    if (!input) return;
    // Both edges in one frame: when the pointer is still down, the release came first.
    bool releaseFirst = input->PointerPressed() && input->PointerReleased() && input->PointerHeld();
    // If the pointer is not held, press runs first and release after it, so a quick tap still
    // clicks within one frame.
    if (releaseFirst) Release(engine, *input);
    if (input->PointerPressed()) Press(engine, *input);
    if (input->PointerReleased() && !releaseFirst) Release(engine, *input);
    // Dragging off the button changes only the second argument; pressed_ is kept, so moving back
    // and releasing there still clicks.
    if (input->PointerHeld() && !input->PointerPressed())
        if (Button* b = pressed_.Get())
            b->SetPointerState(true, ControlAt(engine, input->PointerPosition()).button == b);

    if (InputField* focused = InputField::Focused()) {
        // The name is copied up front because a handler may destroy the field and then fail, and
        // the log message still needs it.
        std::string who = "InputField \"" + focused->GetNode().Name() + "\"";
        for (const InputEvent& e : input->TextEvents()) {
            // A handler may have moved the focus or destroyed the field.
            if (InputField::Focused() != focused) break;
            Guarded(who, [&] { focused->ProcessEvent(e); });
        }
    }
}

} // namespace Kavro
