// A headless game shell for the match's tests: camera, sound manager, effect manager, the
// scene manager with the real lobby and match scenes under it, the fade image, the blur panel
// and the root. The match carries the real board (code-made templates: 1 x 1 unit cells with a
// box collider, no sprites), the real quiz board and talk manager, its popups, the score and
// timer displays and the result popup. The selection is grade 4, main stage 2, sub stage 3,
// and its level is shrunk to a 4 x 4 board of one fruit kind, so every tap pops the whole
// board unless a test raises MinDestroyCount.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SvRoot.h"
#include "data/SvDataInfoManager.h"
#include "data/SvNetDataCenter.h"
#include "framework/core/KScheduler.h"
#include "framework/data/KDataInfoManager.h"
#include "framework/presentation/KSceneManager.h"
#include "framework/presentation/KSoundManager.h"
#include "lobby/SvScene_Lobby.h"
#include "lobby/SvSubStageInfo.h"
#include "match/SvPopup_Result.h"
#include "match/SvScene_MainGame.h"
#include "match/SvScoreGroup.h"
#include "match/SvTimerGroup.h"
#include "match/board/SvBlock.h"
#include "match/board/SvLevel.h"
#include "match/effects/SvEffectManager.h"
#include "match/quiz/SvQuiz.h"
#include "match/talk/SvTalkManager.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/resources/Resources.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/ui/BlurPanel.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "server/NetworkManager.h"
#include "tests/platform/audio/TestSounds.h"

namespace Kavro::Sorvane::Tests {

// Fixture that rebuilds the whole game in memory for each test. SetUp clears the static state left
// by earlier tests, Build assembles the node tree and BuildMatch fills the match scene, after
// which the lobby is open and a small level is chosen. Tests then go through StartMatch or
// StartAndConfirm and drive the game by stepping the backend, with taps sent as real pointer
// events. The engine, the backend and the raw pointers are shared by the helpers, so a derived
// SetUp has to call this one first.
class MatchTestShell : public ::testing::Test {
protected:
    // The enum values count from zero: they index SvNetDataCenter's tables as they are, while the
    // quiz data counts from one, hence the + 1 in AddQuizzes.
    static constexpr eGrade kGrade = eGrade::Es4;
    static constexpr eMainStage kMainStage = eMainStage::Stage2;
    static constexpr eSubStage kSubStage = eSubStage::Stage3;
    static constexpr int kBoardSide = 4;

    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test binaries that run side by side out of each other's folder, and
        // the test name separates the tests of one run. The folder is removed first, so files left
        // by an aborted run with the same id cannot leak in.
        resourceRoot = std::filesystem::temp_directory_path() /
                       ("svmatch-" + std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::remove_all(resourceRoot);
        WriteWav("Sound/BGM/18. Lobby");
        WriteWav("Sound/BGM/18. InGame");
        Resources::SetRoots({resourceRoot});
        // The data manager and the network state are static and outlive a fixture, so they are
        // reset before Build creates components that may read them.
        KDataInfoManager::ResetInstance();
        NetworkManager::ResetState();
        NetworkManager::isGuestLogin = true; // no test talks to a server unless it says so
        SvScene_MainGame::TimeScale = 1;
        SvScene_MainGame::TimerTimeScale = 1;

        // The engine's systems go in before the first node exists, and one empty frame runs before
        // the tree is built.
        HeadlessBackend::InstallSystems(engine);
        backend.Step();
        Build();
    }

    // Runs while the engine and its nodes still exist, since members are destroyed after TearDown.
    // Pending resource reads are waited for before the roots are cleared and the folder is
    // deleted; otherwise a read could still be using a file that is being removed.
    void TearDown() override {
        NetworkManager::ResetState();
        KDataInfoManager::ResetInstance();
        Resources::WaitForPendingReads();
        Resources::SetRoots({});
        std::filesystem::remove_all(resourceRoot);
    }

    void WriteWav(const std::string& path) { TestSounds::WriteSineWav(resourceRoot / (path + ".wav")); }

    // A null parent makes a top-level node. With `active` false the node is switched off before
    // the caller adds components, which lets a subtree be wired completely before it is activated.
    Node* Child(const char* name, Node* parent, bool active = true) {
        Node* node = engine.CreateNode(name, parent);
        node->SetActive(active);
        return node;
    }
    Text* TextNode(const char* name, Node* parent) { return Child(name, parent)->AddComponent<Text>(); }
    Image* ImageNode(const char* name, Node* parent) { return Child(name, parent)->AddComponent<Image>(); }

    // Builds from the leaves up: camera, sound, effects, fade and blur first, then the scenes,
    // then the root that refers to them all. The scene manager's node and the root's node stay
    // inactive until their parts are in place, so nothing starts with an empty handle that is
    // filled a few lines later.
    void Build() {
        camera = engine.CreateNode("Camera")->AddComponent<Camera>();
        sound = engine.CreateNode("SoundManager")->AddComponent<KSoundManager>();
        effects = engine.CreateNode("Effects")->AddComponent<SvEffectManager>();
        effects->Templates.StarGoal = NodeTemplate::FromJson(
            R"({"name": "StarGoal", "components": [{"type": "Kavro.Sorvane.SvEffectBase"}]})", "star effect");
        fade = ImageNode("FadeInOut", nullptr);
        blur = Child("UIBlur", nullptr)->AddComponent<BlurPanel>();

        // Scenes are authored inactive: the scene manager shows the one asked for.
        Node* managerNode = Child("SceneManager", nullptr, false);
        Node* lobbyNode = Child("SvScene_Lobby", managerNode, false);
        lobby = lobbyNode->AddComponent<SvScene_Lobby>();
        for (int i = 0; i < SvNetDataCenter::SubStageCount; ++i) {
            Node* button = Child(("SubStage " + std::to_string(i)).c_str(), lobbyNode);
            // The button count comes from the data centre, so button i stands for the sub stage
            // with index i. The result popup's tests rely on that pairing when they compare star
            // counts.
            lobby->SubStage.StageInfos[static_cast<std::size_t>(i)] =
                Handle<SvSubStageInfo>(button->AddComponent<SvSubStageInfo>());
        }
        for (int i = 0; i < SvScene_Lobby::PopupCount; ++i)
            lobby->Setting.Popups[static_cast<std::size_t>(i)] =
                Handle<Node>(Child(("LobbyPopup " + std::to_string(i)).c_str(), lobbyNode, false));
        BuildMatch(Child("SvScene_MainGame", managerNode, false));
        // Added once both scenes hang below the node and while it is still inactive; the
        // activation on the next line therefore finds the complete set of scenes.
        sceneManager = managerNode->AddComponent<KSceneManager>();
        managerNode->SetActive(true);

        Node* rootNode = Child("Root", nullptr, false);
        root = rootNode->AddComponent<SvRoot>();
        root->Manager.SceneManager = Handle<KSceneManager>(sceneManager);
        root->Manager.SoundManager = Handle<KSoundManager>(sound);
        root->Manager.Lobby = Handle<KScene>(lobby);
        root->Manager.MainGame = Handle<KScene>(match);
        root->Setting.FadeInOut = Handle<Image>(fade);
        root->UIBlurImage = Handle<BlurPanel>(blur);
        root->EngineCamera = Handle<Camera>(camera);
        rootNode->SetActive(true); // loads no data file (logged), builds the catalogue, opens the lobby
        backend.Step();

        // Chosen after the root was activated, because the level is looked up in the catalogue
        // that the activation builds.
        SvNetDataCenter::Grade = kGrade;
        SvNetDataCenter::MainStage = kMainStage;
        SvNetDataCenter::SubStage = kSubStage;
        levelInfo = SvNetDataCenter::GetCurrentLevelInfo();
        if (levelInfo) {
            // Edits the level object itself through the shared pointer, so a test can change
            // `levelInfo` further before it starts the match. The full board holds 4 x 4 = 16
            // blocks of one kind, far above the minimum of 2, and with no stones nothing divides
            // them. If the lookup gives null, the shrinking is skipped and `levelInfo` stays null.
            levelInfo->Width = kBoardSide;
            levelInfo->Height = kBoardSide;
            levelInfo->UseFruitCount = 1;
            levelInfo->MinDestroyCount = 2;
            levelInfo->StoneCount = 0;
            levelInfo->StoneSpawnRate = 0;
            levelInfo->DestroyScore = 10;
        }
    }

    // Expects an inactive node, as Build passes it. The scene, board, quiz and talk components
    // share this one node, and their handles are filled here before any of them is activated.
    void BuildMatch(Node* node) {
        match = node->AddComponent<SvScene_MainGame>();
        level = node->AddComponent<SvLevel>();
        quiz = node->AddComponent<SvQuiz>();
        talk = node->AddComponent<SvTalkManager>();

        // Cells lie one unit apart and the colliders below are 0.9 wide, which leaves a gap of 0.1
        // between neighbours. A tap on the centre of a block therefore lies inside that block's
        // collider alone.
        level->Spacing = {1, 1};
        level->Setting.BlockBGRoot = Handle<Node>(Child("BlockBG", node));
        level->Setting.BlockMainRoot = Handle<Node>(Child("BlockMain", node));
        level->Setting.BlockBGTemplate = NodeTemplate::FromJson(R"({"name": "Cell"})", "cell template");
        level->Setting.BlockMainTemplate = NodeTemplate::FromJson(
            R"({"name": "Block", "components": [{"type": "Kavro.SpriteRenderer"},
                {"type": "Kavro.BoxCollider2D", "fields": {"size": [0.9, 0.9]}},
                {"type": "Kavro.Sorvane.SvBlock"}]})",
            "block template");

        Node* front = Child("PostMainGame", node);
        match->Setting.PostMainGame = Handle<Node>(front);
        match->Setting.ComboRoot = Handle<Node>(Child("ComboRoot", front));
        match->Setting.Popup_RegenerateBlock = Handle<Node>(Child("Popup_RegenerateBlock", front));
        match->Setting.Popup_Help = Handle<Node>(Child("Popup_Help", front));
        match->Setting.Popup_Pause = Handle<Node>(Child("Popup_Pause", front));
        Node* start = Child("Popup_Start", front);
        match->Setting.Popup_Start = Handle<Node>(start);
        match->Setting.PopupStart_Text = Handle<Text>(TextNode("Rule", start));
        match->Setting.Popup_ComingSoon = Handle<Node>(Child("Popup_ComingSoon", front));

        Node* talkFrame = Child("TalkFrame", front, false);
        talk->Setting.TextFrameImage = Handle<Image>(talkFrame->AddComponent<Image>());
        talk->Setting.TalkText = Handle<Text>(TextNode("TalkText", talkFrame));

        Node* score = Child("ScoreGroup", front);
        scoreGroup = score->AddComponent<SvScoreGroup>();
        scoreGroup->ScoreText = Handle<Text>(TextNode("Score", score));
        scoreGroup->GaugeMain = Handle<Image>(ImageNode("GaugeMain", score));
        scoreGroup->GaugeTracking = Handle<Image>(ImageNode("GaugeTracking", score));
        for (int i = 0; i < SvScoreGroup::StarCount; ++i) {
            Image* star = ImageNode(("Star " + std::to_string(i)).c_str(), score);
            // Gives each star its own place, for example (12, 4, 0) for star 2, so a test can tell
            // from a position which star was meant.
            star->GetTransform().SetPosition({static_cast<float>(i) + 10, 4, 0});
            scoreGroup->StarImages[static_cast<std::size_t>(i)] = Handle<Image>(star);
        }

        Node* timer = Child("TimerGroup", front);
        timerGroup = timer->AddComponent<SvTimerGroup>();
        timerGroup->TimerText = Handle<Text>(TextNode("Time", timer));

        // Starts inactive, so finding the popup active later proves that the match opened it.
        // PendingSaveNote is not set here; a test that checks the note attaches its own node.
        Node* resultNode = Child("Popup_Result", front, false);
        result = resultNode->AddComponent<SvPopup_Result>();
        for (int i = 0; i < SvPopup_Result::LayoutCount; ++i) {
            // The layouts are added before the glow image, so child i of the popup is layout i.
            // Tests that reach a layout through Child(i) depend on this order.
            Node* layout = Child(("Layout " + std::to_string(i)).c_str(), resultNode);
            result->ResultRoot[static_cast<std::size_t>(i)] = Handle<Node>(layout);
            result->ScoreTexts[static_cast<std::size_t>(i)] = Handle<Text>(TextNode("Score", layout));
            result->CorrectAnswerTexts[static_cast<std::size_t>(i)] =
                Handle<Text>(TextNode("Correct", layout));
            result->WrongTexts[static_cast<std::size_t>(i)] = Handle<Text>(TextNode("Wrong", layout));
            // A separate sprite object for each layout, so comparing pointers shows which layout's
            // sprite the popup picked.
            result->Sprites[static_cast<std::size_t>(i)] = std::make_shared<Sprite>();
        }
        result->OutGlowImage = Handle<Image>(ImageNode("OutGlow", resultNode));
        match->Setting.Popup_Result = Handle<SvPopup_Result>(result);
    }

    // Quizzes of the match's grade and main stage, so the quiz board has a pool.
    void AddQuizzes(int count) {
        auto manager = SvDataInfoManager::Instance();
        ASSERT_NE(manager, nullptr);
        // Filed under the one-based grade, the same number that is written into each quiz below.
        auto& list = manager->Quizzes()[static_cast<int>(kGrade) + 1];
        for (int i = 0; i < count; ++i) {
            auto q = std::make_shared<SvDataInfo_Quiz>();
            // Keys run from 100 upwards, so a count of 3 gives 100, 101 and 102. A second call
            // starts at 100 again and appends to the same list.
            q->Key = 100 + i;
            q->QuizType = eQuizType::PICK;
            q->Grade = static_cast<int>(kGrade) + 1;
            q->Stage = static_cast<int>(kMainStage) + 1;
            q->Question = "질문 " + std::to_string(i);
            q->CustomParam1 = "가";
            q->CustomParam2 = "나";
            q->CustomParam3 = "다";
            q->CustomParam4 = "라";
            q->Answer = "나";
            // One-based: 2 points at CustomParam2, which holds the same text as Answer. The two
            // have to be changed together.
            q->AnswerIndex = 2;
            list.push_back(q);
        }
    }

    void StartMatch() {
        // The scene is asked for by its node name, so this string must match the one given in
        // Build. A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(sceneManager->ChangeScene("SvScene_MainGame").Result());
        ASSERT_EQ(KScene::Current(), match);
    }
    // Start, confirm the start popup, and let the fades settle.
    void StartAndConfirm() {
        // No frame is stepped after the confirmation, so a test that needs its effects has to step
        // the backend itself, as PlayToTheEnd does.
        StartMatch();
        match->OnClick_OK();
    }

    // A press on the world point `world` in the next frame, released in the frame after it.
    static InputEvent Pointer(InputEvent::Type type, Vector2 position) {
        InputEvent e;
        e.type = type;
        e.position = position;
        return e;
    }
    void TapWorld(Vector3 world) {
        Input* input = Input::Of(engine);
        // Converted once, before the press, so press and release land on the same screen point
        // even if the camera moves in between. The two steps put them in separate frames.
        Vector3 screen = camera->WorldToScreenPoint(world);
        input->Push(Pointer(InputEvent::Type::PointerDown, {screen.x, screen.y}));
        backend.Step();
        input->Push(Pointer(InputEvent::Type::PointerUp, {screen.x, screen.y}));
        backend.Step();
    }
    void TapBlock(int index) {
        // `at` throws for an index outside the board, while a null entry, a cell without a block,
        // fails the assertion below.
        SvBlock* block = level->Blocks().at(static_cast<std::size_t>(index));
        ASSERT_NE(block, nullptr);
        TapWorld(block->GetTransform().Position());
    }
    // Counts the filled cells; popped cells can remain in the list as null entries, so its size
    // would not tell.
    int BlockCount() const {
        int n = 0;
        for (SvBlock* b : level->Blocks())
            if (b) ++n;
        return n;
    }

    std::filesystem::path resourceRoot;
    Engine engine;
    // Holds a reference to the engine and must stay declared after it, so that it is destroyed
    // first. The step of 0.1 means ten frames make one second of game time.
    HeadlessBackend backend{engine, 0.1f};
    // These pointers are null until Build has run, and the fixture never deletes what they point
    // to.
    Camera* camera = nullptr;
    KSoundManager* sound = nullptr;
    SvEffectManager* effects = nullptr;
    Image* fade = nullptr;
    BlurPanel* blur = nullptr;
    KSceneManager* sceneManager = nullptr;
    SvScene_Lobby* lobby = nullptr;
    SvScene_MainGame* match = nullptr;
    SvLevel* level = nullptr;
    SvQuiz* quiz = nullptr;
    SvTalkManager* talk = nullptr;
    SvScoreGroup* scoreGroup = nullptr;
    SvTimerGroup* timerGroup = nullptr;
    SvPopup_Result* result = nullptr;
    SvRoot* root = nullptr;
    std::shared_ptr<SvNetData_LevelInfo> levelInfo;
};

} // namespace Kavro::Sorvane::Tests
