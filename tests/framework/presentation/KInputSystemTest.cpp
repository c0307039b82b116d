// The framework's touch events from the engine's one pointer, fed the way the window backend
// feeds it (SDL events through its translator): a mouse click, a finger tap that SDL also
// reports as a made-up mouse click (one tap, not two), drags, presses off screen, down and up
// in one frame, and the pointer properties.
#include <SDL.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/KEventHandler.h"
#include "framework/core/KEvents.h"
#include "framework/presentation/KInputSystem.h"
#include "framework/presentation/KRotateUI.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlEventTranslator.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace Kavro;

namespace {

// `which` tells a real mouse (0 here) from the clicks SDL makes up for a finger, which carry
// SDL_TOUCH_MOUSEID.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.x = x, e.button.y = y, e.button.which = which, e.button.button = SDL_BUTTON_LEFT;
    return e;
}
SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x, e.motion.y = y, e.motion.which = which;
    return e;
}
// SDL gives finger positions as fractions of the window, not pixels: (0.25, 0.5) is (480, 540) at
// 1920 x 1080. Touch and finger ids stay the same, so successive events belong to one finger.
SDL_Event Finger(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 7;
    e.tfinger.x = x, e.tfinger.y = y;
    return e;
}

// Records the names of the four touch events in the order they are raised. A test feeds SDL events
// one frame at a time with Frame() and collects the names with Take().
class KInputSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessBackend::InstallSystems(engine);
        input = engine.CreateNode("Input")->AddComponent<KInputSystem>();
        for (const char* name :
             {KEvents::OnTouchDown, KEvents::OnTouchDrag, KEvents::OnTouchUp, KEvents::OnTouchClick})
            KEventHandler::RegisterEvent(name, KAnyHandler([this, name] { raised.emplace_back(name); }));
        // One frame without input, so the component is up and running before the first event
        // arrives.
        backend.Step();
    }
    void TearDown() override {
        // The handlers capture this fixture, so they must be gone before it is destroyed.
        for (const char* name :
             {KEvents::OnTouchDown, KEvents::OnTouchDrag, KEvents::OnTouchUp, KEvents::OnTouchClick})
            KEventHandler::UnregisterEvent(name);
    }

    // Delivers the SDL events as the window backend would, then runs one frame.
    void Frame(std::vector<SDL_Event> events) {
        std::vector<InputEvent> out;
        for (const SDL_Event& e : events)
            translator.Translate(e, out);
        // Everything is pushed before the single step, so all events of one call fall into the
        // same frame.
        for (InputEvent& e : out)
            Input::Of(engine)->Push(std::move(e));
        backend.Step();
    }
    // Empties the list as it returns it, so each check sees just the events since the previous
    // one.
    std::vector<std::string> Take() { return std::exchange(raised, {}); }

    Engine engine;
    HeadlessBackend backend{engine};
    SdlEventTranslator translator;
    KInputSystem* input = nullptr;
    std::vector<std::string> raised;
};

using Events = std::vector<std::string>;

TEST_F(KInputSystemTest, AMouseClickIsDownThenUpAndClick) {
    EXPECT_EQ(KInputSystem::Instance(), input);
    // Moving without a button held raises nothing: the next Take() covers this frame too and finds
    // only the press.
    Frame({MouseMotion(400, 300)});
    Frame({MouseButton(SDL_MOUSEBUTTONDOWN, 400, 300)});
    EXPECT_EQ(Take(), (Events{"OnTouchDown"}));
    // Holding still adds no event either; the Take() after the release would show it.
    Frame({});
    Frame({MouseButton(SDL_MOUSEBUTTONUP, 400, 300)});
    EXPECT_EQ(Take(), (Events{"OnTouchUp", "OnTouchClick"}));
    // Window y runs down, screen y up.
    EXPECT_EQ(KInputSystem::MousePosition(), (Vector3{400, 1080 - 300, 0}));
}

TEST_F(KInputSystemTest, AFingerTapReportedTwiceBySdlIsOneTap) {
    // SDL sends the finger and a mouse click it makes up from it (SDL_TOUCH_MOUSEID).
    Frame(
        {Finger(SDL_FINGERDOWN, 0.25f, 0.5f), MouseButton(SDL_MOUSEBUTTONDOWN, 480, 540, SDL_TOUCH_MOUSEID)});
    // Two presses went in, the finger's and the made-up mouse's, and one came out.
    EXPECT_EQ(Take(), (Events{"OnTouchDown"}));
    Frame({Finger(SDL_FINGERUP, 0.25f, 0.5f), MouseButton(SDL_MOUSEBUTTONUP, 480, 540, SDL_TOUCH_MOUSEID)});
    EXPECT_EQ(Take(), (Events{"OnTouchUp", "OnTouchClick"}));
    EXPECT_EQ(KInputSystem::MousePosition(), (Vector3{480, 540, 0}));
}

TEST_F(KInputSystemTest, MovingOnePixelWhileHeldIsADragAndNoClick) {
    Frame({MouseButton(SDL_MOUSEBUTTONDOWN, 100, 100)});
    Frame({MouseMotion(101, 100)});
    EXPECT_EQ(KInputSystem::MouseMovement(), (Vector3{1, 0, 0}));
    EXPECT_TRUE(KInputSystem::IsMouseMoved());
    // Without new motion the movement falls back to zero and no second drag is raised, as the list
    // below shows.
    Frame({});
    EXPECT_FALSE(KInputSystem::IsMouseMoved()) << "the movement is since the previous frame";
    Frame({MouseButton(SDL_MOUSEBUTTONUP, 101, 100)});
    EXPECT_EQ(Take(), (Events{"OnTouchDown", "OnTouchDrag", "OnTouchUp"}));

    // A finger drag the same way.
    Frame({Finger(SDL_FINGERDOWN, 0.5f, 0.5f)});
    // From 0.5 to 0.6 of the width is 192 pixels at 1920, well past the single pixel that already
    // made a drag above.
    Frame({Finger(SDL_FINGERMOTION, 0.6f, 0.5f)});
    Frame({Finger(SDL_FINGERUP, 0.6f, 0.5f)});
    EXPECT_EQ(Take(), (Events{"OnTouchDown", "OnTouchDrag", "OnTouchUp"}));
}

TEST_F(KInputSystemTest, DownAndUpInOneFrameAreDownUpAndClickInOrder) {
    // Both edges arrive before the frame runs, so looking only at the button's state at the end of
    // the frame would miss the press.
    Frame({MouseButton(SDL_MOUSEBUTTONDOWN, 800, 200), MouseButton(SDL_MOUSEBUTTONUP, 800, 200)});
    EXPECT_EQ(Take(), (Events{"OnTouchDown", "OnTouchUp", "OnTouchClick"}));
}

TEST_F(KInputSystemTest, APressOffScreenRaisesNothingUntilThePointerIsBack) {
    Frame({MouseMotion(10, 10)});
    Frame({MouseButton(SDL_MOUSEBUTTONDOWN, -40, 500)});
    Frame({MouseMotion(-20, 500)});
    // The pointer did move, from -40 to -20, but movement off screen counts as none.
    EXPECT_EQ(KInputSystem::MouseMovement(), Vector3::Zero());
    EXPECT_TRUE(Take().empty());
    Frame({MouseMotion(30, 500)});
    EXPECT_EQ(Take(), (Events{"OnTouchDrag"})) << "held, and moved since the last frame on screen";
    Frame({MouseButton(SDL_MOUSEBUTTONUP, 30, 500)});
    // The press off screen is not made up for later, so no OnTouchDown ever comes, and the drag
    // rules out a click.
    EXPECT_EQ(Take(), (Events{"OnTouchUp"}));
}

TEST_F(KInputSystemTest, PointerPropertiesReadTheInstance) {
    Node* canvas = engine.CreateNode("Canvas");
    canvas->AddComponent<Canvas>();
    Node* panel = engine.CreateNode("Panel", canvas);
    // 200 x 200 around the screen's centre covers x 860 to 1060 and y 440 to 640: the pointer at
    // (960, 540) is inside, the point (100, 100) is not.
    panel->AddComponent<RectTransform>()->Configure({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200},
                                                    {0, 0});
    panel->AddComponent<Image>();
    Frame({MouseMotion(960, 540)});
    EXPECT_TRUE(KInputSystem::IsPointerOverUI());
    EXPECT_FALSE(KInputSystem::IsPointerOverUIObject({100, 100, 0}));

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 2;
    Frame({wheel});
    EXPECT_FLOAT_EQ(KInputSystem::MouseScroll(), 2);
    EXPECT_TRUE(KInputSystem::IsActive());
    input->SetEnabled(false);
    EXPECT_FALSE(KInputSystem::IsActive());
    // No frame has run since the component was disabled, so the 0 comes from its being disabled,
    // not from the scroll of 2 running out.
    EXPECT_FLOAT_EQ(KInputSystem::MouseScroll(), 0);
}

TEST(KRotateUITest, SpinsAboutItsForwardAxisBySpeedTimesFrameTime) {
    Engine engine;
    HeadlessBackend backend(engine, 0.5f);
    auto* spinner = engine.CreateNode("Wheel")->AddComponent<KRotateUI>();
    EXPECT_FLOAT_EQ(spinner->Speed, 10);
    spinner->Speed = 90;
    spinner->GetTransform().SetLocalEulerAngles({0, 0, 30});
    backend.StepFrames(2);
    // Two frames of 0.5 s at 90 degrees per second add 90 to the starting 30, so the turn builds
    // on the angle already set.
    EXPECT_NEAR(spinner->GetTransform().LocalEulerAngles().z, 120, 1e-3f);
}

} // namespace
