// SDL's input events as the engine's InputEvents: one pointer for the mouse and the first
// finger, no doubled events from touches, fingers placed through the letterbox, text, the
// IME's composition and the editing keys.
#include <SDL.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/sdl/SdlEventTranslator.h"

using namespace Kavro;
using Type = InputEvent::Type;

namespace {

SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y, e.motion.which = which;
    } else {
        e.button.x = x, e.button.y = y, e.button.which = which, e.button.button = button;
    }
    return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event TextEvent(Uint32 type, const char* text, int start = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_TEXTINPUT) {
        std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
    } else {
        std::strncpy(e.edit.text, text, sizeof(e.edit.text) - 1);
        e.edit.start = start;
    }
    return e;
}

// Fingers land within a reference pixel: the drawn area is a whole number of output pixels.
void ExpectPoint(Vector2 a, Vector2 b, float tolerance = 0.01f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(SdlEventTranslatorTest, MouseInReferencePixelsBecomesScreenPointsAndTouchMiceAreDropped) {
    SdlEventTranslator t;
    std::vector<InputEvent> out;
    t.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 100, 80), out);
    t.Translate(Mouse(SDL_MOUSEMOTION, 150, 1080), out);
    t.Translate(Mouse(SDL_MOUSEBUTTONUP, 150, 1080), out);
    t.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, 0, SDL_BUTTON_RIGHT), out); // not the pointer
    t.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID), out);   // a touch again
    t.Translate(Mouse(SDL_MOUSEMOTION, 5, 5, SDL_TOUCH_MOUSEID), out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].type, Type::PointerDown);
    ExpectPoint(out[0].position, {100, 1000});
    EXPECT_EQ(out[1].type, Type::PointerMove);
    ExpectPoint(out[1].position, {150, 0});
    EXPECT_EQ(out[2].type, Type::PointerUp);
}

TEST(SdlEventTranslatorTest, OnlyTheFirstFingerIsThePointerAndItLandsInsideTheLetterbox) {
    SdlEventTranslator t;
    // A 1000 x 700 output: the reference screen is 1000 x 562 pixels, 69 pixels from the top.
    t.SetOutputSize(1000, 700);
    std::vector<InputEvent> out;
    t.Translate(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), out);
    t.Translate(Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f), out); // a second finger: ignored
    t.Translate(Finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f), out);
    t.Translate(Finger(SDL_FINGERUP, 8, 0.2f, 0.2f), out);
    t.Translate(Finger(SDL_FINGERMOTION, 7, 0.0f, 69.0f / 700), out);
    t.Translate(Finger(SDL_FINGERUP, 7, 1.0f, 1.0f), out);
    t.Translate(Finger(SDL_FINGERDOWN, 8, 0.25f, 0.5f), out); // after the lift, a new first finger
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].type, Type::PointerDown);
    ExpectPoint(out[0].position, {960, 540}, 1);
    EXPECT_EQ(out[1].type, Type::PointerMove);
    ExpectPoint(out[1].position, {0, 1080}, 1); // the top-left corner of the drawn area
    EXPECT_EQ(out[2].type, Type::PointerUp);
    EXPECT_GT(out[2].position.x, 1919);
    EXPECT_LT(out[2].position.y, 0) << "in the bar below the drawn area";
    EXPECT_EQ(out[3].type, Type::PointerDown);
    ExpectPoint(out[3].position, {480, 540}, 1);
    EXPECT_TRUE(t.FingerHeld());

    // A finger whose lift never comes (the app left) is let go where it was.
    std::vector<InputEvent> released;
    t.ReleaseFinger(released);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].type, Type::PointerUp);
    ExpectPoint(released[0].position, {480, 540}, 1);
    EXPECT_FALSE(t.FingerHeld());
    t.ReleaseFinger(released);
    EXPECT_EQ(released.size(), 1u);
}

TEST(SdlEventTranslatorTest, TextCompositionEditingKeysAndTheWheel) {
    SdlEventTranslator t;
    std::vector<InputEvent> out;
    t.Translate(TextEvent(SDL_TEXTEDITING, "ㅎ", 1), out);
    t.Translate(TextEvent(SDL_TEXTEDITING, "한", 1), out);
    t.Translate(TextEvent(SDL_TEXTINPUT, "한"), out);
    t.Translate(TextEvent(SDL_TEXTEDITING, "", 0), out); // the composition is gone
    const SDL_Keycode keys[] = {SDLK_BACKSPACE, SDLK_RETURN, SDLK_KP_ENTER, SDLK_LEFT,
                                SDLK_a,         SDLK_DELETE, SDLK_END};
    for (SDL_Keycode k : keys)
        t.Translate(Key(k), out);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1.5f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    t.Translate(wheel, out);

    ASSERT_EQ(out.size(), 11u);
    EXPECT_EQ(out[0].type, Type::TextEditing);
    EXPECT_EQ(out[0].text, "ㅎ");
    EXPECT_EQ(out[0].cursor, 1);
    EXPECT_EQ(out[2].type, Type::TextInput);
    EXPECT_EQ(out[2].text, "한");
    EXPECT_EQ(out[3].type, Type::TextEditing);
    EXPECT_EQ(out[3].text, "");
    std::vector<int> codes;
    for (std::size_t i = 4; i < 10; ++i) {
        EXPECT_EQ(out[i].type, Type::Key);
        codes.push_back(out[i].key);
    }
    EXPECT_EQ(codes, (std::vector<int>{KeyBackspace, KeyEnter, KeyEnter, KeyLeft, KeyDelete, KeyEnd}))
        << "letters come as text, not keys";
    EXPECT_EQ(out[10].type, Type::Scroll);
    ExpectPoint(out[10].scroll, {0, -1.5f});
}

} // namespace
