// The window backend's loop on SDL's dummy video driver (a window without a display): frames are
// drawn only when they changed or the window needs them, the background pauses game time and
// audio, pointer and text events reach the engine in reference points, text input follows the
// focused field, and a quit request ends the loop.
#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/AudioSystem.h"
#include "platform/backend/headless/RecordingAudioDevice.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/backend/sdl/SdlDrawListRenderer.h"
#include "platform/backend/sdl/SdlServices.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/FontEngine.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEventSystem.h"

using namespace Kavro;

namespace {

// Each test gets its own engine, holding one camera and one box on a canvas, and a backend opened
// on it. Tests push SDL events or change the scene, call RunFrame, then read the backend's
// counters, the engine's state or the recording audio device.
class SdlBackendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Install hands back the engine it replaces, so null goes in for a moment just to read the
        // current one, which is put back at once. The copy kept here lets TearDownTestSuite
        // restore it after the tests' SdlServices::Install calls.
        previousFonts_ = FontEngine::Install(nullptr);
        FontEngine::Install(previousFonts_);
    }
    static void TearDownTestSuite() { FontEngine::Install(std::move(previousFonts_)); }

    void SetUp() override {
        // The value is copied into a string before setenv, which may invalidate the pointer getenv
        // returned. An empty optional records that the variable was not set at all.
        if (const char* v = std::getenv("SDL_VIDEODRIVER")) previousDriver_ = v;
        // Must come before Open, since SDL reads the variable when its video subsystem starts.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        engine.AddSystem(std::make_unique<Input>());
        engine.AddSystem(std::make_unique<UIEventSystem>());
        render = engine.AddSystem(std::make_unique<RenderSystem>());
        auto device = std::make_unique<RecordingAudioDevice>();
        // The raw pointer is taken before the move below. AudioSystem then owns the device, so
        // this pointer is good only as long as the engine's audio system lives.
        audio = device.get();
        engine.AddSystem(std::make_unique<AudioSystem>(std::move(device)));
        SdlServices::Install();

        engine.CreateNode("Camera")->AddComponent<Camera>();
        Node* canvas = engine.CreateNode("Canvas");
        canvas->AddComponent<Canvas>();
        box = engine.CreateNode("Box", canvas)->AddComponent<RectTransform>();
        box->Configure({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0});
        // Four RGBA pixels make the 16 bytes, all 200. This is the only picture in the scene,
        // which the upload count in the first test relies on.
        box->GetNode().AddComponent<Image>()->sprite =
            std::make_shared<Sprite>(std::make_shared<Texture>(2, 2, std::vector<std::uint8_t>(16, 200)));

        SdlBackendOptions options;
        options.forceSoftware = true;
        // Two thirds of the 1920 x 1080 reference size, so one window pixel is 1.5 reference
        // points and there are no bars to offset pointer positions.
        options.width = 1280;
        options.height = 720;
        backend.emplace(engine, options);
        // A fatal failure here makes gtest skip the test body, so no test goes on to use a window
        // that did not open. TearDown still runs.
        ASSERT_TRUE(backend->Open());
        // Whatever the new window asked for is drawn; from here on frames are unchanged.
        for (int i = 0; i < 3; ++i)
            backend->RunFrame();
    }
    void TearDown() override {
        // The backend goes first, while the engine it was built on and the dummy driver setting
        // are both still in place.
        backend.reset();
        // Undoes the SetPlatform calls of the background test, which would otherwise carry over
        // into later tests.
        Application::ResetToDefaults();
        if (previousDriver_)
            setenv("SDL_VIDEODRIVER", previousDriver_->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }

    // SDL copies the event into its queue, so the address of the parameter is enough. The ASSERT
    // leaves only this helper: a failed push marks the test as failed but the caller carries on.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void PushType(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        Push(e);
    }
    void PushWindow(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(backend->Window());
        Push(e);
    }
    // The count covers everything recorded since SetUp, so tests compare it with a value taken
    // beforehand.
    int RecordedCount(RecordingAudioDevice::EventKind kind) const {
        return static_cast<int>(audio->EventsOf(kind).size());
    }

    // Declared before the backend so that it is destroyed after it, even if TearDown's reset were
    // not reached.
    Engine engine;
    RenderSystem* render = nullptr;
    RecordingAudioDevice* audio = nullptr;
    RectTransform* box = nullptr;
    std::optional<SdlBackend> backend;
    std::optional<std::string> previousDriver_;
    static inline std::shared_ptr<FontEngine> previousFonts_;
};

TEST_F(SdlBackendTest, DrawsOnlyFramesThatChangedOrThatTheWindowAsksFor) {
    // The running expectation: each step below that should draw raises it by exactly one with
    // ++shown.
    std::int64_t shown = backend->PresentedFrames();
    EXPECT_GE(shown, 1);
    backend->RunFrame();
    backend->RunFrame();
    EXPECT_EQ(backend->PresentedFrames(), shown) << "an unchanged frame is not drawn";

    box->SetAnchoredPosition({40, 0});
    backend->RunFrame();
    EXPECT_EQ(backend->PresentedFrames(), ++shown);

    PushWindow(SDL_WINDOWEVENT_EXPOSED);
    backend->RunFrame();
    EXPECT_EQ(backend->PresentedFrames(), ++shown) << "an exposed window is drawn again";

    int uploads = backend->Drawer()->Uploads();
    PushType(SDL_RENDER_TARGETS_RESET);
    backend->RunFrame();
    EXPECT_EQ(backend->PresentedFrames(), ++shown) << "lost textures are drawn again";
    EXPECT_EQ(backend->Drawer()->Uploads(), uploads + 1) << "from the pixels kept in memory";
}

TEST_F(SdlBackendTest, TheBackgroundPausesGameTimeAndAudioAndTheForegroundResumesThem) {
    struct Case {
        const char* what;
        // When a type is not SDL_WINDOWEVENT the matching window event field is ignored and left
        // at 0.
        Uint32 leave, back; // event types (SDL_WINDOWEVENT: the window events below)
        Uint8 leaveWindow, backWindow;
        AppPlatform platform;
        bool pauses;
    };
    // The last two rows send the same focus events and differ only in platform, so they show that
    // the platform decides whether lost focus counts as background.
    const Case cases[] = {
        {"the app is suspended", SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERFOREGROUND, 0, 0,
         AppPlatform::Desktop, true},
        {"the window is minimised", SDL_WINDOWEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED,
         SDL_WINDOWEVENT_RESTORED, AppPlatform::Desktop, true},
        {"focus is lost on a tablet", SDL_WINDOWEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST,
         SDL_WINDOWEVENT_FOCUS_GAINED, AppPlatform::Android, true},
        {"focus is lost on a desktop", SDL_WINDOWEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST,
         SDL_WINDOWEVENT_FOCUS_GAINED, AppPlatform::Desktop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Application::SetPlatform(c.platform);
        // Not 1, so that a resume which merely reset the scale to the default would be caught.
        engine.SetTimeScale(0.5f);
        int pauses = RecordedCount(RecordingAudioDevice::EventKind::PauseAll);
        int resumes = RecordedCount(RecordingAudioDevice::EventKind::ResumeAll);
        auto send = [&](Uint32 type, Uint8 windowEvent) {
            if (type == SDL_WINDOWEVENT)
                PushWindow(windowEvent);
            else
                PushType(type);
        };

        send(c.leave, c.leaveWindow);
        backend->RunFrame();
        EXPECT_EQ(backend->InBackground(), c.pauses);
        EXPECT_FLOAT_EQ(engine.GetTime().timeScale, c.pauses ? 0.0f : 0.5f);
        EXPECT_EQ(RecordedCount(RecordingAudioDevice::EventKind::PauseAll), pauses + (c.pauses ? 1 : 0));
        // Taken after the leaving frame, so whatever that frame drew does not matter to the counts
        // below.
        std::int64_t shown = backend->PresentedFrames();
        // Moves on from the current position, so the scene really changes in every case; a fixed
        // target would be no change the second time.
        box->SetAnchoredPosition({box->AnchoredPosition().x + 10, 0});
        backend->RunFrame();
        EXPECT_EQ(backend->PresentedFrames(), shown + (c.pauses ? 0 : 1))
            << "nothing is drawn in the background";

        send(c.back, c.backWindow);
        backend->RunFrame();
        EXPECT_FALSE(backend->InBackground());
        EXPECT_FLOAT_EQ(engine.GetTime().timeScale, 0.5f) << "the game's own time scale comes back";
        EXPECT_EQ(RecordedCount(RecordingAudioDevice::EventKind::ResumeAll), resumes + (c.pauses ? 1 : 0));
        // Both kinds of case end at shown + 1: a paused one draws 0 frames and then 1 on return,
        // the desktop one draws 1 at once and then 0, since regaining focus alone calls for no
        // redraw.
        EXPECT_EQ(backend->PresentedFrames(), shown + 1) << "the frame missed is drawn on return";
    }
}

TEST_F(SdlBackendTest, MouseAndFingerReachInputAsOnePointerInReferencePoints) {
    Input* input = Input::Of(engine);
    Uint32 window = SDL_GetWindowID(backend->Window());
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.windowID = window;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.state = SDL_PRESSED;
    down.button.x = 320; // a quarter across the 1280 x 720 window, a quarter down
    down.button.y = 180;
    Push(down);
    backend->RunFrame();
    EXPECT_TRUE(input->PointerPressed());
    // 320 x 1.5 = 480. Reference y runs upwards from the bottom, so 180 pixels down is 1080 - 180
    // x 1.5 = 810.
    EXPECT_NEAR(input->PointerPosition().x, 480, 2);
    EXPECT_NEAR(input->PointerPosition().y, 810, 2);
    // Copying the press keeps its window, button and position, so only the type and state differ.
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.state = SDL_RELEASED;
    Push(up);
    backend->RunFrame();
    EXPECT_TRUE(input->PointerReleased());

    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 3;
    // SDL gives finger positions as fractions of the window, not pixels: 0.75 x 1920 = 1440 and
    // 0.5 x 1080 = 540.
    finger.tfinger.x = 0.75f;
    finger.tfinger.y = 0.5f;
    Push(finger);
    backend->RunFrame();
    EXPECT_TRUE(input->PointerPressed());
    EXPECT_NEAR(input->PointerPosition().x, 1440, 2);
    EXPECT_NEAR(input->PointerPosition().y, 540, 2);
}

TEST_F(SdlBackendTest, TextInputRunsWhileAFieldHasFocusAndTypedTextReachesIt) {
    Node* canvas = engine.FindNode("Canvas");
    auto* rect = engine.CreateNode("Field", canvas)->AddComponent<RectTransform>();
    rect->Configure({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 60}, {0, 200});
    auto* field = rect->GetNode().AddComponent<InputField>();
    auto* textRect = engine.CreateNode("Text", &rect->GetNode())->AddComponent<RectTransform>();
    textRect->Configure({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    field->textComponent = textRect->GetNode().AddComponent<Text>();
    backend->RunFrame();
    EXPECT_FALSE(SDL_IsTextInputActive()) << "no field, no on-screen keyboard";

    field->ActivateInputField();
    backend->RunFrame();
    EXPECT_TRUE(SDL_IsTextInputActive());
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    // The event holds a fixed char array, so the UTF-8 text is copied with a bound and a
    // terminator.
    std::snprintf(typed.text.text, sizeof(typed.text.text), "%s", "한글");
    Push(typed);
    backend->RunFrame();
    backend->RunFrame();
    EXPECT_EQ(field->GetText(), "한글");

    field->DeactivateInputField();
    backend->RunFrame();
    EXPECT_FALSE(SDL_IsTextInputActive());
}

// The window's close button is the engine's close request: a close handler may keep the window
// open (to ask first); without one it quits. The system's own quit ends the loop regardless.
TEST_F(SdlBackendTest, TheCloseButtonAsksTheEnginesCloseHandler) {
    int asked = 0;
    engine.SetCloseHandler([&] {
        ++asked;
        return false;
    });
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(close);
    // True means the loop goes on: the handler was asked and refused the close.
    EXPECT_TRUE(backend->RunFrame());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(engine.QuitRequested());

    // Also drops the lambda, which refers to the local counter and must not be called after this
    // test's body ends.
    engine.SetCloseHandler(nullptr);
    Push(close);
    EXPECT_FALSE(backend->RunFrame());
    EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(SdlBackendTest, AQuitEventEndsTheLoop) {
    engine.SetCloseHandler([] { return false; }); // not asked: the system ends the program
    // Shows that the loop runs on without an event, so the false below comes from SDL_QUIT.
    EXPECT_TRUE(backend->RunFrame());
    PushType(SDL_QUIT);
    EXPECT_FALSE(backend->RunFrame());
    EXPECT_TRUE(engine.QuitRequested());
}

} // namespace
