/*
 * Translate turns one SDL event into at most one InputEvent, appended to the caller's vector.
 * Mouse and finger positions both end in Letterbox::ReferenceToScreen, a finger being scaled from
 * 0..1 to reference pixels first. finger_ and fingerAt_ last between calls: a move or lift counts
 * only for the finger whose press was taken, and ReleaseFinger ends that press at the last point
 * seen.
 */
#include "platform/backend/sdl/SdlEventTranslator.h"

#include <SDL.h>

#include "platform/backend/sdl/Letterbox.h"
#include "platform/render/DrawList.h"

namespace Kavro {

namespace {

InputEvent Pointer(InputEvent::Type type, Vector2 at) {
    InputEvent e;
    e.type = type;
    e.position = at;
    return e;
}

Vector2 MousePoint(int x, int y) {
    return Letterbox::ReferenceToScreen({static_cast<float>(x), static_cast<float>(y)});
}

// SDL's 0..1 of the drawn screen; 0 and 1 are where it clamps a finger over the bars.
float FingerReference(float normalized, float extent) {
    // With an extent of 1920, 0.25 gives 480, while 0 gives -1 and 1 gives 1921, both off the
    // screen.
    if (normalized <= 0) return -1;
    if (normalized >= 1) return extent + 1;
    return normalized * extent;
}

Vector2 FingerPoint(float x, float y) {
    return Letterbox::ReferenceToScreen(
        {FingerReference(x, kReferenceWidth), FingerReference(y, kReferenceHeight)});
}

int EditingKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_BACKSPACE:
        return KeyBackspace;
    case SDLK_TAB:
        return KeyTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyEnter;
    case SDLK_ESCAPE:
    // Android's back button arrives as this key, so it acts as Escape.
    case SDLK_AC_BACK:
        return KeyEscape;
    case SDLK_DELETE:
        return KeyDelete;
    case SDLK_LEFT:
        return KeyLeft;
    case SDLK_RIGHT:
        return KeyRight;
    case SDLK_HOME:
        return KeyHome;
    case SDLK_END:
        return KeyEnd;
    default:
        // 0 means "not an editing key" and Translate drops it, so a key constant returned here
        // must not be 0.
        return 0;
    }
}

} // namespace

void SdlEventTranslator::ReleaseFinger(std::vector<InputEvent>& out) {
    // With no finger held nothing is appended, so a second call adds no second release.
    if (!finger_) return;
    finger_.reset();
    out.push_back(Pointer(InputEvent::Type::PointerUp, fingerAt_));
}

void SdlEventTranslator::Translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    switch (e.type) {
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        out.push_back(Pointer(InputEvent::Type::PointerMove, MousePoint(e.motion.x, e.motion.y)));
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Press and release pass the same test, so another button never leaves half a pair behind.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
        out.push_back(Pointer(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown
                                                            : InputEvent::Type::PointerUp,
                              MousePoint(e.button.x, e.button.y)));
        return;
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
        // SDL reports a flipped wheel with its sign reversed; a preciseY of 1.5 is turned back
        // into -1.5.
        float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        InputEvent s;
        s.type = InputEvent::Type::Scroll;
        s.scroll = {e.wheel.preciseX * sign, e.wheel.preciseY * sign};
        out.push_back(s);
        return;
    }
    case SDL_FINGERDOWN: {
        if (finger_) return; // only the first finger is the pointer
        // The touch device is part of the identity, so equal finger ids on two devices are not
        // mixed up.
        finger_ = std::pair<std::int64_t, std::int64_t>{e.tfinger.touchId, e.tfinger.fingerId};
        fingerAt_ = FingerPoint(e.tfinger.x, e.tfinger.y);
        out.push_back(Pointer(InputEvent::Type::PointerDown, fingerAt_));
        return;
    }
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        std::pair<std::int64_t, std::int64_t> id{e.tfinger.touchId, e.tfinger.fingerId};
        // A second finger stays ignored even after the first lifts; it needs a new press to take
        // the pointer.
        if (!finger_ || *finger_ != id) return;
        bool up = e.type == SDL_FINGERUP;
        if (up) finger_.reset();
        fingerAt_ = FingerPoint(e.tfinger.x, e.tfinger.y);
        out.push_back(Pointer(up ? InputEvent::Type::PointerUp : InputEvent::Type::PointerMove, fingerAt_));
        return;
    }
    case SDL_TEXTINPUT: {
        InputEvent t;
        t.type = InputEvent::Type::TextInput;
        t.text = e.text.text;
        out.push_back(std::move(t));
        return;
    }
    case SDL_TEXTEDITING: {
        InputEvent t;
        t.type = InputEvent::Type::TextEditing;
        t.text = e.edit.text;
        t.cursor = e.edit.start;
        out.push_back(std::move(t));
        return;
    }
    case SDL_KEYDOWN: {
        int key = EditingKey(e.key.keysym.sym);
        // Key repeats come through as well, since SDL sends a key-down for each one and the repeat
        // flag is not looked at.
        if (key == 0) return;
        InputEvent k;
        k.type = InputEvent::Type::Key;
        k.key = key;
        out.push_back(k);
        return;
    }
    default:
        return;
    }
}

} // namespace Kavro
