// The root: start-up from a scene file (quiz table, stage catalogue, camera, start scene), the
// first root winning, the fade pair, the blur panel, the click sound of every button, the rank
// popup close, and the shortcuts of SvBaseObject.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SvBase.h"
#include "app/SvBaseObject.h"
#include "app/SvRoot.h"
#include "data/SvDataInfoManager.h"
#include "data/SvNetDataCenter.h"
#include "framework/core/KEventHandler.h"
#include "framework/data/KSerialization.h"
#include "framework/data/KUtilSerialization.h"
#include "framework/presentation/KScene.h"
#include "framework/presentation/KSceneManager.h"
#include "framework/presentation/KSoundManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/RecordingAudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/resources/Resources.h"
#include "platform/resources/TextAsset.h"
#include "platform/scene/MethodBinding.h"
#include "platform/scene/SceneFile.h"
#include "platform/tween/Ease.h"
#include "platform/ui/BlurPanel.h"
#include "platform/ui/Image.h"
#include "tests/platform/audio/TestSounds.h"

namespace Kavro::Sorvane::Tests {

// Scenes that count the calls of their rank popup close.
class RootTestLobby : public KScene {
public:
    // Counts the calls that reach this scene. The match scene has a counter of its own, so a test
    // can tell which of the two was called.
    int rankInfoCloses = 0;
    void OnClick_RankInfoClose() { ++rankInfoCloses; }
};
class RootTestMatch : public KScene {
public:
    int rankInfoCloses = 0;
    void OnClick_RankInfoClose() { ++rankInfoCloses; }
};
// Registration lets the scene file create the type by the name in quotes. The strings here must
// match the "type" entries in SceneText, otherwise Boot finds no lobby component.
KAVRO_REGISTER_TYPE(RootTestLobby, "Kavro.Sorvane.Tests.RootTestLobby")
    .Base<KScene>()
    .Method("OnClick_RankInfoClose", &RootTestLobby::OnClick_RankInfoClose);
KAVRO_REGISTER_TYPE(RootTestMatch, "Kavro.Sorvane.Tests.RootTestMatch")
    .Base<KScene>()
    .Method("OnClick_RankInfoClose", &RootTestMatch::OnClick_RankInfoClose);

namespace {

// Both paths go without an extension: SetUp adds ".bytes" when it writes the files, while the
// scene file names the assets as they stand here.
constexpr const char* kGoodData = "Resources/DataInfo/QuizTable";
constexpr const char* kBrokenData = "Resources/DataInfo/Broken";

// Only key, grade and question differ between quizzes. AnswerIndex counts from one: 2 points at
// CustomParam2, which holds the same text as Answer.
std::shared_ptr<SvDataInfo_Quiz> MakeQuiz(int key, int grade, const std::string& question) {
    auto quiz = std::make_shared<SvDataInfo_Quiz>();
    quiz->Key = key;
    quiz->QuizType = eQuizType::PICK;
    quiz->Grade = grade;
    quiz->Stage = 1;
    quiz->Question = question;
    quiz->Answer = "나";
    quiz->CustomParam1 = "가";
    quiz->CustomParam2 = "나";
    quiz->CustomParam3 = "다";
    quiz->CustomParam4 = "라";
    quiz->AnswerIndex = 2;
    return quiz;
}

// The catalogue is static and outlives a test. Its slots are emptied here so that a full catalogue
// seen later must come from the start-up under test. The loops take references, since resetting
// copies would leave the real slots filled.
void ForgetStageCatalogue() {
    for (auto& grade : SvNetDataCenter::StageInfos)
        for (auto& main : grade)
            for (auto& sub : main)
                sub.reset();
}

// True only if no slot at any of the three levels is null; the first empty one ends the search.
bool CatalogueBuilt() {
    for (const auto& grade : SvNetDataCenter::StageInfos)
        for (const auto& main : grade)
            for (const auto& sub : main)
                if (!sub) return false;
    return true;
}

// Each test gets its own resource folder and engine, while the quiz table and the stage catalogue
// are static and must be reset by hand. SetUp only prepares files and systems; a test calls Boot
// itself, so it can start a log capture or create nodes before the root exists.
class SvRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name together keep test processes running at the same time out of
        // each other's folders. A folder left under the same name is removed before anything is
        // written.
        resourceRoot = std::filesystem::temp_directory_path() /
                       ("svroot-" + std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::remove_all(resourceRoot);
        // The path without its extension is also the clip path that the recorded play events
        // carry, and ClickPlays compares against it.
        WriteWav("Sound/Etc/ButtonClick3", 0.5);
        WriteFile("Sprites/Star.svg", Text(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                                           R"(<rect width="8" height="8" fill="#fc0"/></svg>)"));
        // This file exists and can be read, but its content is no quiz table, so the failure comes
        // from decoding and not from a missing asset.
        WriteFile(std::string(kBrokenData) + ".bytes", Text("this is not a data file"));
        // The table is keyed by grade: two quizzes under 3 and one under 5. Tests that load it
        // therefore expect two entries, the first of them with two quizzes.
        stored.Quizzes()[3] = {MakeQuiz(301, 3, "첫째 질문"), MakeQuiz(302, 3, "둘째 질문")};
        stored.Quizzes()[5] = {MakeQuiz(501, 5, "다섯째 학년 질문")};
        std::filesystem::path data = resourceRoot / (std::string(kGoodData) + ".bytes");
        std::filesystem::create_directories(data.parent_path());
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against a missing data file.
        ASSERT_TRUE(KUtil::SerializeBinary(data.string(), stored));
        Resources::SetRoots({resourceRoot});

        // Static state from an earlier test in the same process must go before the root starts, or
        // a table that was never loaded could look loaded.
        KDataInfoManager::ResetInstance();
        ForgetStageCatalogue();
        HeadlessBackend::InstallSystems(engine);
        // The systems have to be installed before the audio device can be fetched. The cast gives
        // null for any other kind of device, which the next check turns into a failure.
        device = dynamic_cast<RecordingAudioDevice*>(AudioSystem::Of(engine)->Device());
        ASSERT_NE(device, nullptr);
        backend.Step(); // the clock starts
    }

    void TearDown() override {
        KDataInfoManager::ResetInstance();
        // Reads still under way are finished before the roots are cleared and the folder is
        // deleted, so none of them loses its file halfway.
        Resources::WaitForPendingReads();
        Resources::SetRoots({});
        std::filesystem::remove_all(resourceRoot);
    }

    static std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

    void WriteWav(const std::string& path, double seconds) {
        TestSounds::WriteSineWav(resourceRoot / (path + ".wav"), seconds);
    }

    // The path includes its extension, unlike the one WriteWav takes. Missing parent folders are
    // created first because an output stream does not create them. The stream is a temporary, so
    // the file is flushed and closed at the end of the statement.
    void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::filesystem::path file = resourceRoot / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The application's shell as a scene file: camera, sound and scene managers (created before
    // the root, so the scenes are collected when the root opens the start one), a canvas with a
    // popup, the fade image and the blur panel, and the root with its fields set.
    static std::string SceneText(const std::string& dataAsset, const std::string& startScene) {
        // An empty asset name becomes a JSON null, which leaves the root without a data file; any
        // other name becomes an asset reference.
        std::string data = dataAsset.empty() ? "null" : R"({"asset": ")" + dataAsset + R"("})";
        // Boot picks the five roots by position, from 0 for the camera to 4 for the root, so their
        // order must not change. UIBlur is the third child of the canvas, hence the index 2
        // expected in the blur test. EngineCamera and StarOffSprite are left out on purpose: tests
        // check what the root does with fields that were not set.
        return R"({"roots": [
          {"name": "Camera", "components": [{"type": "Kavro.Camera"}]},
          {"name": "SoundManager", "components": [{"type": "Kavro.KSoundManager"}]},
          {"name": "SceneManager", "components": [{"type": "Kavro.KSceneManager"}], "children": [
            {"name": "SvScene_Lobby", "components": [{"type": "Kavro.Sorvane.Tests.RootTestLobby"}]},
            {"name": "SvScene_MainGame", "components": [{"type": "Kavro.Sorvane.Tests.RootTestMatch"}]}]},
          {"name": "Canvas", "components": [{"type": "Kavro.Canvas"}], "children": [
            {"name": "Popup", "children": [{"name": "Title"}, {"name": "Body"}]},
            {"name": "FadeInOut", "components": [{"type": "Kavro.Image", "fields": {"color": [0, 0, 0, 0]}}]},
            {"name": "UIBlur", "components": [{"type": "Kavro.BlurPanel", "fields": {"_Radius": 2}}]}]},
          {"name": "Root", "components": [{"type": "Kavro.Sorvane.SvRoot", "fields": {
            "Manager": {"SceneManager": {"node": "SceneManager"}, "SoundManager": {"node": "SoundManager"},
                        "Lobby": {"node": "SceneManager/SvScene_Lobby"},
                        "MainGame": {"node": "SceneManager/SvScene_MainGame"}},
            "Setting": {"StartScene": ")" +
               startScene + R"(", "FadeInOut": {"node": "Canvas/FadeInOut"}, "DataInfoJson": )" + data + R"(},
            "ResourceSetting": {"StarOnSprite": {"asset": "Sprites/Star"},
                                "FruitSprites": [{"asset": "Sprites/Star"}, null, null, null, null, null]},
            "UIBlurImage": {"node": "Canvas/UIBlur"}}}]}
        ]})";
    }

    // Builds the shell; the scene file itself must load without a problem.
    void Boot(const std::string& dataAsset = kGoodData, const std::string& startScene = "SvScene_Lobby") {
        std::shared_ptr<SceneFile> scene =
            SceneFile::FromJson(SceneText(dataAsset, startScene), "RootTest.scene");
        ASSERT_NE(scene, nullptr);
        // The list is replaced on each call. A test that boots twice must destroy the old nodes
        // first, because an earlier root would remain the instance.
        roots = scene->Instantiate(engine);
        ASSERT_EQ(roots.size(), 5u);
        camera = roots[0]->GetComponent<Camera>();
        sceneManager = roots[2]->GetComponent<KSceneManager>();
        lobby = roots[2]->Find("SvScene_Lobby")->GetComponent<RootTestLobby>();
        match = roots[2]->Find("SvScene_MainGame")->GetComponent<RootTestMatch>();
        popup = roots[3]->Find("Popup");
        fade = roots[3]->Find("FadeInOut")->GetComponent<Image>();
        blur = roots[3]->Find("UIBlur")->GetComponent<BlurPanel>();
        root = roots[4]->GetComponent<SvRoot>();
        ASSERT_NE(root, nullptr);
    }

    // Counts the click sounds since the last ClearEvents; plays of other clips are left out.
    int ClickPlays() const {
        int n = 0;
        for (const auto& e : device->EventsOf(RecordingAudioDevice::EventKind::Play))
            if (e.clipPath == "Sound/Etc/ButtonClick3") ++n;
        return n;
    }

    std::filesystem::path resourceRoot;
    // The expected table. SetUp writes it to the data file, and tests compare what was loaded with
    // it.
    SvDataInfoManager stored;
    Engine engine;
    // Each frame lasts a quarter of a second, so four frames make one second; the frame counts in
    // the fade tests rest on this. It takes the engine by reference and so has to be declared
    // after it.
    HeadlessBackend backend{engine, 0.25f};
    RecordingAudioDevice* device = nullptr;
    // These pointers, and those below taken from them, are good only until the nodes are
    // destroyed; Boot sets them anew.
    std::vector<Node*> roots;
    Camera* camera = nullptr;
    KSceneManager* sceneManager = nullptr;
    RootTestLobby* lobby = nullptr;
    RootTestMatch* match = nullptr;
    Node* popup = nullptr;
    Image* fade = nullptr;
    BlurPanel* blur = nullptr;
    SvRoot* root = nullptr;
};

// ---- start-up ----

TEST_F(SvRootTest, StartUpLoadsTheQuizTableBuildsTheCatalogueAndOpensTheLobby) {
    // The capture starts before Boot so that it sees the start-up messages. Only errors fail the
    // test; lower levels are let through.
    LogCapture log;
    Boot();
    for (const LogEntry& e : log.Entries())
        EXPECT_NE(e.level, LogLevel::Error) << e.text;

    EXPECT_EQ(SvRoot::Instance(), root);
    EXPECT_EQ(root->EngineCamera.Get(), camera) << "no camera set: the main camera";
    const auto& quizzes = SvDataInfoManager::QuizDatas();
    ASSERT_EQ(quizzes.size(), 2u);
    ASSERT_EQ(quizzes.at(3).size(), 2u);
    // Loaded quizzes are objects of their own, so the values are compared and not the pointers.
    EXPECT_TRUE(*quizzes.at(3)[1] == *stored.Quizzes().at(3)[1]);
    EXPECT_EQ(quizzes.at(5).at(0)->Question, "다섯째 학년 질문");
    EXPECT_TRUE(CatalogueBuilt());

    // What the scene file set.
    EXPECT_EQ(root->Manager.SceneManager.Get(), sceneManager);
    EXPECT_EQ(root->Manager.SoundManager.Get(), roots[1]->GetComponent<KSoundManager>());
    EXPECT_EQ(root->Manager.Lobby.Get(), lobby);
    EXPECT_EQ(root->Manager.MainGame.Get(), match);
    EXPECT_EQ(root->Setting.StartScene, "SvScene_Lobby");
    ASSERT_NE(root->ResourceSetting.StarOnSprite, nullptr);
    // Two fields naming the same asset share one sprite object, which is why the pointers are
    // equal.
    EXPECT_EQ(root->ResourceSetting.FruitSprites[0], root->ResourceSetting.StarOnSprite);
    EXPECT_EQ(root->ResourceSetting.FruitSprites[1], nullptr);
    EXPECT_EQ(root->ResourceSetting.StarOffSprite, nullptr);

    // Enabled: fade and blur hidden, the lobby open.
    EXPECT_FALSE(fade->GetNode().ActiveSelf());
    // The scene file does not mark the fade image or the panel as inactive, so it is the root's
    // start-up that hides them.
    EXPECT_FALSE(blur->GetNode().ActiveSelf());
    EXPECT_EQ(KScene::Current(), lobby);
    EXPECT_TRUE(lobby->GetNode().ActiveSelf());
    EXPECT_FALSE(match->GetNode().ActiveSelf());
    // Two more frames show that the lobby stays open once the managers have been updated.
    backend.StepFrames(2);
    EXPECT_EQ(KScene::Current(), lobby);
}

TEST_F(SvRootTest, ADataFileThatCannotBeLoadedIsLoggedAndTheGameGoesOnWithoutQuizzes) {
    struct Case {
        const char* what;
        std::string asset;
        const char* logged;
    };
    // The first case has a file that cannot be decoded, the second has no file at all. Each must
    // log its own message and still leave the table empty.
    const std::vector<Case> cases = {
        {"broken bytes", kBrokenData, "SvDataInfoManager::LoadAll - the quiz table cannot be loaded from"},
        {"no data file", "",
         "SvDataInfoManager::LoadAll - there is no data file; the quiz table stays empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A table loaded before is emptied by the failed load.
        ASSERT_TRUE(SvDataInfoManager::LoadAll(KSerialization::Serialize(stored)));
        // Without this check the empty table expected further down would prove nothing, as it
        // might have been empty all along.
        ASSERT_FALSE(SvDataInfoManager::QuizDatas().empty());
        // The catalogue is emptied and the nodes of the case before are destroyed, so the
        // catalogue and the instance checked below belong to this start-up. In the first round
        // there are no nodes yet and the loop does nothing.
        ForgetStageCatalogue();
        for (Node* n : roots)
            engine.DestroyImmediate(n);
        LogCapture log;
        Boot(c.asset);
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_TRUE(SvDataInfoManager::QuizDatas().empty());
        EXPECT_TRUE(CatalogueBuilt());
        EXPECT_EQ(SvRoot::Instance(), root);
        EXPECT_EQ(KScene::Current(), lobby) << "the start scene still opens";
    }
}

TEST_F(SvRootTest, TheStartSceneIsTheOneTheSettingNames) {
    {
        Boot(kGoodData, "SvScene_MainGame");
        EXPECT_EQ(KScene::Current(), match);
        EXPECT_FALSE(lobby->GetNode().ActiveSelf());
    }
    // The first shell has to go before the second Boot. Its root would otherwise stay the
    // instance, and its open scene could hide that the unknown name opens none.
    for (Node* n : roots)
        engine.DestroyImmediate(n);
    LogCapture log;
    Boot(kGoodData, "SvScene_Nowhere");
    // An unknown scene name gives exactly one such error and leaves no scene current; there is no
    // falling back to the lobby.
    EXPECT_EQ(log.Count(LogLevel::Error, "NULL scene"), 1);
    EXPECT_EQ(KScene::Current(), nullptr);
}

TEST_F(SvRootTest, TheFirstRootWinsAndACameraSetInTheSceneIsKept) {
    Boot();
    Node* other = engine.CreateNode("OtherCamera");
    Camera* low = other->AddComponent<Camera>();
    low->depth = -5;

    Node* secondNode = engine.CreateNode("SecondRoot");
    // The node is inactive while the component is added, so the camera and the data file are in
    // place before the root starts. Activating the node further down is what starts it.
    secondNode->SetActive(false);
    SvRoot* second = secondNode->AddComponent<SvRoot>();
    second->EngineCamera = Handle<Camera>(low);
    // The data file is built in memory from the stored table, so this root needs no asset from the
    // resource folder.
    second->Setting.DataInfoJson = std::make_shared<TextAsset>(KUtil::MakeSerializableWriter(
        [&](BinaryWriter& writer) { KSerialization::Serialize(writer, stored); }));
    secondNode->SetActive(true);

    EXPECT_EQ(SvRoot::Instance(), root);
    EXPECT_EQ(second->EngineCamera.Get(), low);
    EXPECT_EQ(SvDataInfoManager::QuizDatas().at(3).size(), 2u) << "the second root loads its data file too";

    // Once the first root is gone, the next one created becomes the instance.
    engine.DestroyImmediate(roots[4]);
    // The second root is still alive here but does not move up; only a root that starts while
    // there is no instance takes the place.
    EXPECT_EQ(SvRoot::Instance(), nullptr);
    Node* third = engine.CreateNode("ThirdRoot");
    // The node is active, so the component starts within AddComponent and is the instance straight
    // away, even with none of its fields set.
    SvRoot* thirdRoot = third->AddComponent<SvRoot>();
    EXPECT_EQ(SvRoot::Instance(), thirdRoot);
}

// ---- fade ----

TEST_F(SvRootTest, FadeInWhileTheImageIsHiddenCallsBackAtOnceAndShowsNothing) {
    Boot();
    int calls = 0;
    root->FadeIn([&] { ++calls; });
    EXPECT_EQ(calls, 1) << "called within FadeIn, before any frame";
    // Eight frames are two seconds, twice the length of a fade, so a late second call would show
    // up here.
    backend.StepFrames(8);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(fade->GetNode().ActiveSelf());
    EXPECT_FLOAT_EQ(fade->Alpha(), 0.0f);
    root->FadeIn(); // no callback: nothing at all
    EXPECT_FALSE(fade->GetNode().ActiveSelf());
}

TEST_F(SvRootTest, FadeOutThenFadeInRunOneSecondEachWithTheInCircularCurve) {
    Boot();
    root->FadeOut(); // no callback
    EXPECT_TRUE(fade->GetNode().ActiveSelf());
    // Two frames are half of the one-second fade. The curve gives 1 - sqrt(1 - 0.25) at that
    // point, about 0.134, far below the 0.5 of a linear fade.
    backend.StepFrames(2);
    EXPECT_NEAR(fade->Alpha(), EaseValue(Ease::InCirc, 0.5f), 1e-4);
    backend.StepFrames(2);
    EXPECT_FLOAT_EQ(fade->Alpha(), 1.0f);
    backend.StepFrames(4);
    EXPECT_FLOAT_EQ(fade->Alpha(), 1.0f) << "the image stays opaque";
    EXPECT_TRUE(fade->GetNode().ActiveSelf()) << "and shown";

    // With a callback: it comes when the fade-out ends.
    fade->SetAlpha(0);
    int outCalls = 0;
    root->FadeOut([&] { ++outCalls; });
    // Three frames reach 0.75 seconds, so the callback must not have come yet; the fourth
    // completes the second and brings it.
    backend.StepFrames(3);
    EXPECT_EQ(outCalls, 0);
    backend.Step();
    EXPECT_EQ(outCalls, 1);

    // The fade-in calls back while the image is still shown, then hides it.
    int inCalls = 0;
    // Starts as false, so it can only end up true if the callback ran while the image was still
    // active.
    bool shownAtCallback = false;
    root->FadeIn([&] {
        ++inCalls;
        shownAtCallback = fade->GetNode().ActiveSelf();
    });
    backend.StepFrames(2);
    // The fade-in runs from opaque to clear on the same curve: halfway the alpha is 1 - 0.134,
    // about 0.866.
    EXPECT_NEAR(fade->Alpha(), 1.0f - EaseValue(Ease::InCirc, 0.5f), 1e-4);
    EXPECT_EQ(inCalls, 0);
    backend.StepFrames(2);
    EXPECT_EQ(inCalls, 1);
    EXPECT_TRUE(shownAtCallback);
    EXPECT_FALSE(fade->GetNode().ActiveSelf());
    EXPECT_FLOAT_EQ(fade->Alpha(), 0.0f);
    // One more second passes to show that neither callback is called a second time.
    backend.StepFrames(4);
    EXPECT_EQ(outCalls, 1);
    EXPECT_EQ(inCalls, 1);
}

TEST_F(SvRootTest, AFadeOutWithoutAFadeImageStillCallsBack) {
    Boot();
    root->Setting.FadeInOut = nullptr;
    LogCapture log;
    int calls = 0;
    root->FadeOut([&] { ++calls; });
    // No frame is stepped before this check: without an image there is nothing to wait for, and a
    // caller that goes on from the callback is not left hanging.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.Contains("SvRoot::FadeOut - there is no fade image"));
}

// ---- blur ----

TEST_F(SvRootTest, TheBlurPanelMovesOnlyWhenShownWithAParent) {
    Boot();
    Node& node = blur->GetNode();
    Node* canvas = roots[3];
    struct Case {
        const char* what;
        bool active;
        Node* parent;
        int siblingIndex;
        float radius;
        Node* expectedParent;
        int expectedIndex;
        float expectedRadius;
    };
    // The rows build on each other, so their order matters. The third passes the canvas, index 0
    // and radius 9 while hiding, and still expects the popup, index 1 and radius 7 left by the
    // second. The fourth passes index 0 without a parent: the index stays 1 and only the radius
    // changes to 5.
    const std::vector<Case> cases = {
        {"shown without a parent: stays, new radius", true, nullptr, 0, 5, canvas, 2, 5},
        {"shown under the popup at index 1", true, popup, 1, 7, popup, 1, 7},
        {"hidden with a parent given: does not move", false, canvas, 0, 9, popup, 1, 7},
        {"shown again without a parent: stays under the popup", true, nullptr, 0, 5, popup, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root->SetUIBlur(c.active, c.parent, c.siblingIndex, c.radius);
        EXPECT_EQ(node.ActiveSelf(), c.active);
        EXPECT_EQ(node.Parent(), c.expectedParent);
        EXPECT_EQ(node.SiblingIndex(), c.expectedIndex);
        EXPECT_FLOAT_EQ(blur->GetFloat("_Radius"), c.expectedRadius);
    }
    // The popup now holds Title at 0, the panel at 1 and Body at 2, so inserting the panel pushed
    // Body back by one.
    EXPECT_EQ(popup->Child(0)->Name(), "Title");
    EXPECT_EQ(popup->Child(2)->Name(), "Body") << "the panel draws just behind what follows it";
}

// ---- buttons ----

TEST_F(SvRootTest, EveryClickButtonPostPlaysTheClickSoundOnceAtNineTenths) {
    Boot();
    // The labels include some with an index in brackets and an empty one, as the sound must not
    // depend on the text.
    const std::vector<std::string> labels = {"Login", "GradeSelect [3]", "SubStage [5]", "Exit", ""};
    for (const std::string& label : labels) {
        SCOPED_TRACE("label '" + label + "'");
        // Dropping the events of the round before lets each label be checked for exactly one play.
        device->ClearEvents();
        KEventHandler::ExecuteEvent(SvBase::OnClickButton, label);
        auto plays = device->EventsOf(RecordingAudioDevice::EventKind::Play);
        // This has to be fatal, since the lines below read the first element.
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].clipPath, "Sound/Etc/ButtonClick3");
        EXPECT_FLOAT_EQ(plays[0].volume, 0.9f);
        EXPECT_FALSE(plays[0].loop);
    }

    // Bound from a scene, by name.
    device->ClearEvents();
    // The binding finds the method by its registered name and passes the listed argument, so
    // renaming the method or its registration breaks scenes that use it.
    MethodBinding binding{Handle<Component>(root), "OnClick_Button", {"RankInfo"}};
    EXPECT_TRUE(binding.Invoke());
    EXPECT_EQ(ClickPlays(), 1);

    // A disabled root no longer listens.
    device->ClearEvents();
    roots[4]->SetActive(false);
    KEventHandler::ExecuteEvent(SvBase::OnClickButton, std::string("Login"));
    EXPECT_EQ(ClickPlays(), 0);
    // Enabling the root again must add a single listener; a leftover one from before would make
    // two plays out of one click.
    roots[4]->SetActive(true);
    KEventHandler::ExecuteEvent(SvBase::OnClickButton, std::string("Login"));
    EXPECT_EQ(ClickPlays(), 1) << "registered once again, not twice";
}

TEST_F(SvRootTest, RankInfoCloseReachesTheLobbyOnlyWhileTheLobbyIsCurrent) {
    Boot();
    // The capture starts after Boot, so start-up messages stay out of the final check that nothing
    // at all was logged.
    LogCapture log;
    root->OnClick_RankInfoClose();
    EXPECT_EQ(lobby->rankInfoCloses, 1);

    // The change takes effect within the call; the current scene is checked without stepping a
    // frame.
    sceneManager->ChangeScene("SvScene_MainGame");
    ASSERT_EQ(KScene::Current(), match);
    MethodBinding binding{Handle<Component>(root), "OnClick_RankInfoClose", {}};
    // The binding reports success because the root's method was found and run, even though that
    // method passes nothing on in the match.
    EXPECT_TRUE(binding.Invoke());
    root->OnClick_RankInfoClose();
    EXPECT_EQ(lobby->rankInfoCloses, 1) << "nothing in the match";
    // The match scene registers a method of the same name. Its zero count shows that the root does
    // not simply call whichever scene is current.
    EXPECT_EQ(match->rankInfoCloses, 0);
    EXPECT_TRUE(log.Entries().empty());
}

// ---- SvBaseObject ----

TEST_F(SvRootTest, TheBaseObjectShortcutsGoThroughTheRoot) {
    Node* node = engine.CreateNode("Behaviour");
    auto* behaviour = node->AddComponent<SvBaseObject>();
    // With no root, each shortcut gives null instead of failing, so callers have to check the
    // result before using it.
    EXPECT_EQ(behaviour->Root(), nullptr);
    EXPECT_EQ(behaviour->SceneManager(), nullptr);
    EXPECT_EQ(behaviour->Resources(), nullptr);
    EXPECT_EQ(behaviour->Scene_Lobby(), nullptr);
    EXPECT_EQ(behaviour->Scene_MainGame(), nullptr);
    EXPECT_EQ(behaviour->Camera(), nullptr);

    Boot();
    // The same object, created before the root, now finds everything, so the earlier null results
    // were not kept.
    EXPECT_EQ(behaviour->Root(), root);
    EXPECT_EQ(behaviour->SceneManager(), sceneManager);
    // The shortcut returns the address of the root's own settings and not a copy, so it must not
    // be used after that root is destroyed.
    EXPECT_EQ(behaviour->Resources(), &root->ResourceSetting);
    EXPECT_EQ(behaviour->Scene_Lobby(), lobby);
    EXPECT_EQ(behaviour->Scene_MainGame(), match);
    EXPECT_EQ(behaviour->Camera(), camera);
}

} // namespace
} // namespace Kavro::Sorvane::Tests
