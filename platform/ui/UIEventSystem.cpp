#include "platform/ui/UIEventSystem.h"

#include <exception>
#include <vector>
#include <string>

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

UIEventSystem* UIEventSystem::Of(Engine& engine) { return engine.GetSystem<UIEventSystem>(); }

Graphic* UIEventSystem::Raycast(Engine& engine, Vector2 p) const {
    RenderSystem* render = RenderSystem::Of(engine);
    if (!render) return nullptr;
    // Reverse iterators rather than a reversed view: clang 14 (the fuzz build) cannot compile
    // libstdc++ 12's view here.
    const std::vector<HitTarget>& targets = render->HitTargets();
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        const HitTarget& t = *it;
        Graphic* g = t.graphic.Get();
        // Gone or hidden since it was drawn: it can no longer catch anything.
        if (!g || !g->IsActiveAndEnabled() || !g->raycastTarget) continue;
        if (t.Contains(p)) return g;
    }
    return nullptr;
}

UIEventSystem::Control UIEventSystem::ControlAt(Engine& engine, Vector2 p) const {
    Graphic* hit = Raycast(engine, p);
    if (!hit) return {};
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
    if (Raycast(engine, p)) input.SetPointerOverUI(true);
    Control c = ControlAt(engine, p);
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
    selected_ = c.button ? &c.button->GetNode() : c.field ? &c.field->GetNode() : nullptr;
    if (c.button && c.button->IsInteractable()) {
        pressed_ = c.button;
        c.button->SetPointerState(true, true);
    }
}

void UIEventSystem::Release(Engine& engine, Input& input) {
    Button* b = pressed_.Get();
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
    if (releaseFirst) Release(engine, *input);
    if (input->PointerPressed()) Press(engine, *input);
    if (input->PointerReleased() && !releaseFirst) Release(engine, *input);
    if (input->PointerHeld() && !input->PointerPressed())
        if (Button* b = pressed_.Get())
            b->SetPointerState(true, ControlAt(engine, input->PointerPosition()).button == b);

    if (InputField* focused = InputField::Focused()) {
        std::string who = "InputField \"" + focused->GetNode().Name() + "\"";
        for (const InputEvent& e : input->TextEvents()) {
            // A handler may have moved the focus or destroyed the field.
            if (InputField::Focused() != focused) break;
            Guarded(who, [&] { focused->ProcessEvent(e); });
        }
    }
}

} // namespace Kavro
