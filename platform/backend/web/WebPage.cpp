/*
 * Passes events and notices between the page's JavaScript and the game through one shared state.
 * The exported C functions at the end turn the page's calls into queued input events, and each
 * queued event also sets the wake flag and runs the wake handler. The game empties the queue with
 * TakeInput and the flag with TakeWake. In the other direction the EM_JS functions call hooks on a
 * page object.
 */
#include "platform/backend/web/WebPage.h"

#include <emscripten.h>

#include <utility>

namespace Kavro {

namespace {

struct PageState {
    std::vector<InputEvent> input;
    bool wake = false;
    void (*onWake)(void*) = nullptr;
    void (*onClosing)(void*) = nullptr;
    void* context = nullptr;
};

PageState& State() {
    static PageState state;
    return state;
}

// The flag is set before the handler runs, so a handler that asks WakePending already sees the
// wake-up. Without a handler the flag alone stays until TakeWake.
void Woken() {
    PageState& s = State();
    s.wake = true;
    if (s.onWake) s.onWake(s.context);
}

// The page object and its hook are both checked first, so a page that lacks either simply ignores
// the call. The two numbers become real booleans through the double negation.
EM_JS(void, kavro_page_text_input, (int active, double x, double y, double w, double h, int secret), {
    if (window.SorvanePage && window.SorvanePage.textInput)
        window.SorvanePage.textInput(!!active, x, y, w, h, !!secret);
});

EM_JS(void, kavro_page_first_frame, (double ms), {
    if (window.SorvanePage && window.SorvanePage.firstFrame) window.SorvanePage.firstFrame(ms);
});

EM_JS(void, kavro_page_finished, (), {
    if (window.SorvanePage && window.SorvanePage.finished) window.SorvanePage.finished();
});

} // namespace

std::vector<InputEvent> WebPage::TakeInput() {
    // Handing out the list and leaving an empty one in its place means each event is delivered
    // once.
    return std::exchange(State().input, {});
}

bool WebPage::TakeWake() {
    return std::exchange(State().wake, false);
}

bool WebPage::WakePending() {
    return State().wake;
}

void WebPage::SetHandlers(void (*wake)(void*), void (*closing)(void*), void* context) {
    // Both handlers share one context pointer, which is kept as given and must stay valid until
    // other handlers are set. A new call replaces all three values.
    State().onWake = wake;
    State().onClosing = closing;
    State().context = context;
}

void WebPage::SetTextInput(bool active, RectF caret, bool secret) {
    kavro_page_text_input(active ? 1 : 0, caret.x, caret.y, caret.width, caret.height, secret ? 1 : 0);
}

std::string WebPage::Title() {
    const char* title = emscripten_run_script_string("document.title || ''");
    // The script call returns memory that a later call may reuse, so the title is copied into a
    // string at once.
    return title ? title : "";
}

void WebPage::FirstFrameShown(double millisecondsSinceStart) {
    kavro_page_first_frame(millisecondsSinceStart);
}

void WebPage::GameFinished() {
    kavro_page_finished();
}

void WebPage::PushText(std::string text) {
    if (text.empty()) return;
    InputEvent e;
    e.type = InputEvent::Type::TextInput;
    e.text = std::move(text);
    State().input.push_back(std::move(e));
    Woken();
}

void WebPage::PushComposition(std::string text, int cursor) {
    // Unlike in PushText, an empty text is queued too, so the game also hears of a composition
    // that has become empty.
    InputEvent e;
    e.type = InputEvent::Type::TextEditing;
    e.text = std::move(text);
    e.cursor = cursor;
    State().input.push_back(std::move(e));
    Woken();
}

void WebPage::PushKey(int key) {
    switch (key) {
    case KeyBackspace:
    case KeyTab:
    case KeyEnter:
    case KeyEscape:
    case KeyDelete:
    case KeyLeft:
    case KeyRight:
    case KeyHome:
    case KeyEnd: {
        InputEvent e;
        e.type = InputEvent::Type::Key;
        e.key = key;
        State().input.push_back(e);
        Woken();
        return;
    }
    default:
        // Other keys are dropped without an event or a wake-up.
        return; // not an editing key the fields know
    }
}

void WebPage::Wake() {
    Woken();
}

void WebPage::RequestClosing() {
    // The handler runs inside the page's call; nothing is queued for a later frame.
    PageState& s = State();
    if (s.onClosing) s.onClosing(s.context);
}

} // namespace Kavro

// The page's entry points (web/sorvane-page.js calls them through the module).
extern "C" {
EMSCRIPTEN_KEEPALIVE void kavro_web_text(const char* text) {
    // A null pointer becomes an empty text here, because a std::string must not be built from
    // null.
    Kavro::WebPage::PushText(text ? text : "");
}
EMSCRIPTEN_KEEPALIVE void kavro_web_composition(const char* text, int cursor) {
    Kavro::WebPage::PushComposition(text ? text : "", cursor);
}
EMSCRIPTEN_KEEPALIVE void kavro_web_key(int key) {
    Kavro::WebPage::PushKey(key);
}
EMSCRIPTEN_KEEPALIVE void kavro_web_wake() {
    Kavro::WebPage::Wake();
}
EMSCRIPTEN_KEEPALIVE void kavro_web_closing() {
    Kavro::WebPage::RequestClosing();
}
}
