// The web backend's link to the page around the canvas (web/sorvane-page.js): what the page
// tells the game (typed text and the input method's composition from the hidden text box, editing
// keys, a wake-up on input, the page closing) and what the game tells the page (a text field has
// the keyboard and where its caret is, the first frame was drawn, the game has finished).
// Everything arrives on the main thread, between frames; the backend drains it each frame.
#pragma once

#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/render/Sprite.h"

namespace Kavro {

class WebPage {
public:
    WebPage() = delete;

    // Typed text, compositions and keys the page sent since the last call, in order.
    static std::vector<InputEvent> TakeInput();
    // Whether the page asked for a frame at once (input arrived) since the last call.
    static bool TakeWake();
    // Whether such a wake-up waits (without taking it).
    static bool WakePending();
    // What runs at once when input arrives (the loop leaves its idle pace) and when the page is
    // being closed or left (its last chance to send anything: it cannot wait for a frame).
    static void SetHandlers(void (*wake)(void*), void (*closing)(void*), void* context);

    // A text field has the keyboard (the page focuses its hidden text box so the on-screen
    // keyboard opens) or none has; `caret` is in CSS pixels of the page. A `secret` field (a
    // password) gets a password box, whose keyboard neither suggests nor learns what is typed.
    static void SetTextInput(bool active, RectF caret, bool secret);
    // The page's title (the game's name as the page gives it), or "" when it has none.
    static std::string Title();
    static void FirstFrameShown(double millisecondsSinceStart);
    static void GameFinished();

    // The page's side calls these (exported to JavaScript).
    static void PushText(std::string text);
    static void PushComposition(std::string text, int cursor);
    static void PushKey(int key);
    static void Wake();
    static void RequestClosing();
};

} // namespace Kavro
