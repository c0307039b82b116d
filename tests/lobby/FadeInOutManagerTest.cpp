// The splash fader: fade in over its duration on the engine's frame time, hold, fade out, then
// the next engine scene replaces the current one; a zero duration jumps to the end value, and
// a missing scene leaves the current one in place.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lobby/FadeInOutManager.h"
#include "lobby/PopupManager.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Canvas.h"

using namespace Kavro;

namespace {

// Quarter-second frames keep every sum of frame times exact.
constexpr float kFrame = 0.25f;

class FadeInOutManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessBackend::InstallSystems(engine);
        root = std::filesystem::temp_directory_path() / ("fade-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "Scenes");
        std::ofstream(root / "Scenes" / "FadeNext.scene")
            << R"({"roots": [{"name": "NextRoot", "components": [{"type": "Kavro.CanvasGroup"}]}]})";
        Resources::SetRoots({root});
    }
    void TearDown() override {
        Resources::SetRoots({});
        std::filesystem::remove_all(root);
    }

    // A splash node with its panel; the fader is added last so that it starts on the next step.
    FadeInOutManager* MakeFader(float duration, float show, std::string next) {
        splash = engine.CreateNode("Splash");
        group = engine.CreateNode("Panel", splash)->AddComponent<CanvasGroup>();
        group->alpha = 0.5f;
        auto* fader = splash->AddComponent<FadeInOutManager>();
        fader->canvasGroup = Handle<CanvasGroup>(group);
        fader->duration = duration;
        fader->showImageTIme = show;
        fader->nextSceneName = std::move(next);
        return fader;
    }

    Engine engine;
    LogCapture log;
    std::filesystem::path root;
    Node* splash = nullptr;
    CanvasGroup* group = nullptr;
};

TEST_F(FadeInOutManagerTest, FadesInHoldsFadesOutAndThenLoadsTheNextScene) {
    FadeInOutManager* fader = MakeFader(1.0f, 0.5f, "FadeNext");
    Handle<Node> splashHandle(splash);
    PopupManager* kept = PopupManager::Instance();

    // Read after each frame: the fade-in from 0, the hold (the wait starts the frame after the
    // fade-in ends), the fade-out; the frame that reaches 0 also unloads the splash.
    std::vector<float> alphas;
    std::vector<bool> complete;
    int frames = 0;
    while (frames < 20 && splashHandle) {
        engine.Step(kFrame);
        ++frames;
        if (!splashHandle) break;
        alphas.push_back(group->alpha);
        complete.push_back(fader->isCompleteFade);
    }
    EXPECT_EQ(frames, 12);
    EXPECT_EQ(alphas, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f}));
    EXPECT_EQ(complete,
              (std::vector<bool>{false, false, false, false, true, true, true, true, true, true, true}));

    // The splash goes with the frame that ends the fade-out; the next scene is built in the one after.
    EXPECT_FALSE(splashHandle);
    EXPECT_EQ(engine.FindNode("NextRoot"), nullptr);
    engine.Step(kFrame);
    EXPECT_NE(engine.FindNode("NextRoot"), nullptr);
    EXPECT_EQ(PopupManager::Instance(), kept);
    for (const LogEntry& e : log.Entries())
        EXPECT_NE(e.level, LogLevel::Error) << e.text;
}

TEST_F(FadeInOutManagerTest, AZeroDurationGoesStraightToTheEndValue) {
    FadeInOutManager* fader = MakeFader(0.0f, 0.0f, "");
    fader->FadeIn();
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(fader->isCompleteFade);
    fader->FadeOut();
    EXPECT_EQ(group->alpha, 0.0f);
    EXPECT_EQ(log.Count(LogLevel::Error, "FadeInOutManager: nextSceneName is not set; no scene is loaded."),
              1);
}

TEST_F(FadeInOutManagerTest, AMissingNextSceneIsLoggedAndTheCurrentSceneStays) {
    MakeFader(0.0f, 0.0f, "NoSuchScene");
    Handle<Node> splashHandle(splash);
    engine.Step(kFrame); // the zero-length fades run through in this frame and the next
    engine.Step(kFrame);
    EXPECT_TRUE(splashHandle);
    EXPECT_EQ(
        log.Count(LogLevel::Error,
                  "FadeInOutManager: scene \"Scenes/NoSuchScene\" was not found; the current scene stays."),
        1);
}

TEST_F(FadeInOutManagerTest, TheFadeRunsOnScaledFrameTime) {
    FadeInOutManager* fader = MakeFader(1.0f, 0.0f, "FadeNext");
    engine.Step(kFrame);
    engine.SetTimeScale(0);
    for (int i = 0; i < 8; ++i)
        engine.Step(kFrame);
    EXPECT_EQ(group->alpha, 0.0f);
    EXPECT_FALSE(fader->isCompleteFade);
    engine.SetTimeScale(1);
    for (int i = 0; i < 4; ++i)
        engine.Step(kFrame);
    EXPECT_TRUE(fader->isCompleteFade);
}

TEST(FadeInOutManagerRegistryTest, SceneValuesAreRegisteredInOrder) {
    const TypeInfo* type = TypeRegistry::FindByFullName("FadeInOutManager");
    ASSERT_NE(type, nullptr);
    std::vector<std::string> fields;
    for (const FieldInfo& f : type->OwnFields())
        fields.push_back(f.name);
    EXPECT_EQ(fields,
              (std::vector<std::string>{"canvasGroup", "duration", "showImageTIme", "nextSceneName"}));
}

} // namespace
