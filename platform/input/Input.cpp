/*
 * Turns the events queued by Push into one frame's pointer, scroll and text state. BeginFrame
 * clears the per-frame results, then replays the queue in arrival order. Position and held state
 * carry over between frames, so a long press stays held without new events.
 */
#include "platform/input/Input.h"

#include "platform/core/Engine.h"

namespace Kavro {

Input* Input::Of(Engine& engine) {
    return engine.GetSystem<Input>();
}

void Input::Push(InputEvent event) {
    queue_.push_back(std::move(event));
}

void Input::BeginFrame(Engine&) {
    pressed_ = released_ = overUI_ = false;
    scroll_ = {};
    textEvents_.clear();
    // Moved to a local so the loop owns the events and can move their text out.
    auto events = std::move(queue_);
    queue_.clear();
    for (InputEvent& e : events) {
        switch (e.type) {
        case InputEvent::Type::PointerDown:
            position_ = e.position;
            if (held_) break; // a second finger or a doubled event: one pointer, one press
            held_ = true;
            pressed_ = true;
            break;
        case InputEvent::Type::PointerUp:
            position_ = e.position;
            // A release without a press is dropped. A press and release in one frame set both
            // flags.
            if (!held_) break;
            held_ = false;
            released_ = true;
            break;
        case InputEvent::Type::PointerMove:
            position_ = e.position;
            break;
        case InputEvent::Type::Scroll:
            scroll_ = scroll_ + e.scroll;
            break;
        case InputEvent::Type::TextInput:
        case InputEvent::Type::TextEditing:
        case InputEvent::Type::Key:
            textEvents_.push_back(std::move(e));
            break;
        }
    }
}

} // namespace Kavro
