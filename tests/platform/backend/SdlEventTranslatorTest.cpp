// SDL's input events as the engine's InputEvents: one pointer for the mouse and the first
// finger, no doubled events from touches, mouse and finger on the same screen point through
// SDL's logical size at every window shape, text, the IME's composition and the editing keys.
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/sdl/Letterbox.h"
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

TEST(SdlEventTranslatorTest, OnlyTheFirstFingerIsThePointerAndItLandsInTheScreen) {
    // Fingers arrive in 0..1 of the drawn screen (SDL's logical size placed them there).
    SdlEventTranslator t;
    std::vector<InputEvent> out;
    t.Translate(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), out);
    t.Translate(Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f), out); // a second finger: ignored
    t.Translate(Finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f), out);
    t.Translate(Finger(SDL_FINGERUP, 8, 0.2f, 0.2f), out);
    t.Translate(Finger(SDL_FINGERMOTION, 7, 0.1f, 0.75f), out);
    t.Translate(Finger(SDL_FINGERUP, 7, 1.0f, 0.0f), out);    // clamped by SDL: it was over the bars
    t.Translate(Finger(SDL_FINGERDOWN, 8, 0.25f, 0.5f), out); // after the lift, a new first finger
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].type, Type::PointerDown);
    ExpectPoint(out[0].position, {960, 540});
    EXPECT_EQ(out[1].type, Type::PointerMove);
    ExpectPoint(out[1].position, {192, 270});
    EXPECT_EQ(out[2].type, Type::PointerUp);
    EXPECT_GT(out[2].position.x, 1920) << "outside the screen, where the mouse over the bars is";
    EXPECT_GT(out[2].position.y, 1080);
    EXPECT_EQ(out[3].type, Type::PointerDown);
    ExpectPoint(out[3].position, {480, 540});
    EXPECT_TRUE(t.FingerHeld());

    // A finger whose lift never comes (the app left) is let go where it was.
    std::vector<InputEvent> released;
    t.ReleaseFinger(released);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].type, Type::PointerUp);
    ExpectPoint(released[0].position, {480, 540});
    EXPECT_FALSE(t.FingerHeld());
    t.ReleaseFinger(released);
    EXPECT_EQ(released.size(), 1u);
}

// Through SDL itself (dummy video driver, software renderer with the 1920 x 1080 logical size, as
// the backends set it up): a mouse press and a finger on the same window point become the same
// screen point, the one the letterbox draws there, on every shape of window, and both press
// nothing over the bars.
class PointerMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* v = std::getenv("SDL_VIDEODRIVER")) previousDriver_ = v;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (previousDriver_)
            setenv("SDL_VIDEODRIVER", previousDriver_->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }

    // What the translator makes of `event` once SDL has delivered it.
    static std::vector<InputEvent> Delivered(SdlEventTranslator& t, SDL_Event event) {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        std::vector<InputEvent> out;
        SDL_Event e;
        while (SDL_PollEvent(&e))
            t.Translate(e, out);
        return out;
    }

    std::optional<std::string> previousDriver_;
};

TEST_F(PointerMappingTest, MouseAndFingerLandOnTheSameScreenPointAtEveryShape) {
    // Phones and tablets in CSS pixels and in device pixels, held sideways and upright.
    const std::pair<int, int> shapes[] = {{844, 390},  {2532, 1170}, {390, 844},  {1024, 768},  {2048, 1536},
                                          {1280, 800}, {2560, 1600}, {1366, 768}, {1920, 1080}, {1000, 700}};
    // Reference points: the middle, near the four corners, and a board's outer cells.
    const Vector2 points[] = {{960, 540},   {30, 30},   {1890, 30}, {30, 1050},
                              {1890, 1050}, {579, 195}, {1344, 964}};
    for (auto [w, h] : shapes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        SDL_Window* window = SDL_CreateWindow("pointer", 0, 0, w, h, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        SDL_RenderSetLogicalSize(renderer, 1920, 1080);
        int pw = 0, ph = 0;
        SDL_GetRendererOutputSize(renderer, &pw, &ph);
        ASSERT_EQ(pw, w);
        Letterbox box = Letterbox::For(w, h);
        // SDL hands the mouse over in whole reference pixels, after whole window pixels.
        const float tolerance = 1.5f / box.scale + 1;
        SdlEventTranslator t;
        for (Vector2 r : points) {
            SCOPED_TRACE(testing::Message() << "reference " << r.x << ", " << r.y);
            Vector2 p = box.ReferenceToPixel(r);
            SDL_Event press = Mouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(p.x), static_cast<int>(p.y));
            press.button.windowID = SDL_GetWindowID(window);
            SDL_Event lift = Mouse(SDL_MOUSEBUTTONUP, static_cast<int>(p.x), static_cast<int>(p.y));
            lift.button.windowID = press.button.windowID;
            std::vector<InputEvent> mouse = Delivered(t, press);
            Delivered(t, lift);
            std::vector<InputEvent> finger =
                Delivered(t, Finger(SDL_FINGERDOWN, 1, (std::floor(p.x) + 0.5f) / static_cast<float>(w),
                                    (std::floor(p.y) + 0.5f) / static_cast<float>(h)));
            Delivered(t, Finger(SDL_FINGERUP, 1, 0.5f, 0.5f));
            ASSERT_EQ(mouse.size(), 1u);
            ASSERT_EQ(finger.size(), 1u);
            Vector2 want = Letterbox::ReferenceToScreen(r);
            ExpectPoint(mouse[0].position, want, tolerance);
            ExpectPoint(finger[0].position, want, tolerance);
        }
        // Over a bar (when there is one), neither lands on the screen.
        if (box.y > 2 || box.x > 2) {
            int bx = box.x > 2 ? box.x / 2 : w / 2, by = box.y > 2 ? box.y / 2 : h / 2;
            SDL_Event press = Mouse(SDL_MOUSEBUTTONDOWN, bx, by);
            press.button.windowID = SDL_GetWindowID(window);
            std::vector<InputEvent> mouse = Delivered(t, press);
            std::vector<InputEvent> finger =
                Delivered(t, Finger(SDL_FINGERDOWN, 2, static_cast<float>(bx) / static_cast<float>(w),
                                    static_cast<float>(by) / static_cast<float>(h)));
            ASSERT_EQ(mouse.size(), 1u);
            ASSERT_EQ(finger.size(), 1u);
            for (Vector2 at : {mouse[0].position, finger[0].position})
                EXPECT_FALSE(at.x >= 0 && at.x <= 1920 && at.y >= 0 && at.y <= 1080)
                    << "a press over the bar lands on the screen at " << at.x << ", " << at.y;
        }
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
    }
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
