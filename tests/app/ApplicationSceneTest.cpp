// The application scene as shipped in assets/: it loads cleanly, wires every reference the root
// and the lobby need, binds every lobby button to an existing handler with its fixed number, and
// keeps the shared message box and the launch-link handler on persistent nodes.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include <gtest/gtest.h>

#include "app/SvBase.h"
#include "app/SvQuitConfirm.h"
#include "app/SvRoot.h"
#include "app/SvSoundPanel.h"
#include "data/SvNetDataCenter.h"
#include "framework/core/KEventHandler.h"
#include "framework/data/KDataInfoManager.h"
#include "framework/presentation/KScene.h"
#include "framework/presentation/KSceneManager.h"
#include "framework/presentation/KSoundManager.h"
#include "framework/presentation/KWindowManager.h"
#include "framework/presentation/KWindow_MessageBox.h"
#include "lobby/LogInPanel.h"
#include "lobby/PopupManager.h"
#include "lobby/SvMainStageInfo.h"
#include "lobby/SvPlayerBadge.h"
#include "lobby/SvScene_Lobby.h"
#include "lobby/SvSubStageInfo.h"
#include "match/SvScene_MainGame.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/resources/Resources.h"
#include "platform/resources/TextAsset.h"
#include "platform/scene/SceneFile.h"
#include "platform/ui/BlurPanel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEventSystem.h"
#include "server/DeepLinkManager.h"
#include "server/NetworkManager.h"
#include "tests/support/GameAssets.h"

namespace Kavro::Sorvane::Tests {

namespace {

constexpr const char* kScene = "Scenes/Application";
constexpr const char* kLobby = "SceneManager/SvScene_Lobby";
constexpr const char* kLobbyType = "Kavro.Sorvane.SvScene_Lobby";

using Kavro::Tests::BuildAssets;
using Kavro::Tests::FindPath;
using Kavro::Tests::PathOf;
using Kavro::Tests::SourceAssets;

// typeid on a reference to a polymorphic object gives its real class, so the lookup returns the
// type that was put on the node and not Component itself.
const TypeInfo* DynamicType(const Component& component) {
    return TypeRegistry::Find(std::type_index(typeid(component)));
}

// Takes the order from the nearest canvas found from the node upwards. A node without a canvas
// gets INT_MIN, which can never be the greater side of a comparison.
int CanvasOrder(const Node& node) {
    const Canvas* canvas = node.GetComponentInParent<Canvas>(true);
    return canvas ? canvas->sortingOrder : INT_MIN;
}

// Loads the shipped scene into a fresh engine for each test and runs it for two frames, so the
// tests start from a lobby that is already open. Problems logged on the way are kept for the first
// test to report. State held in statics outlives the engine, which is why it is reset around the
// tests.
class ApplicationSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::path data = BuildAssets() / "Resources" / "DataInfo" / "QuizTable.bytes";
        // A fatal failure here ends SetUp, and the test body is then skipped, so a missing table
        // shows up as this one message and not as a row of unrelated failures.
        ASSERT_TRUE(std::filesystem::exists(data))
            << data << " is missing: build the sorvane_quiz_data target (the default build does)";
        Resources::SetRoots({BuildAssets(), SourceAssets()});
        // The manager is a singleton and outlives the engine of the test before; it is dropped
        // here so that this test does not start with the old one.
        KDataInfoManager::ResetInstance();
        HeadlessBackend::InstallSystems(engine);
        {
            // The capture lives as long as this block, so it covers the load and the first two
            // frames. An entry counts as a problem when it is an error or carries the "[Scene]"
            // tag at whatever level; other warnings are let through.
            LogCapture log;
            roots = SceneFile::Load(engine, kScene);
            backend.StepFrames(2);
            for (const LogEntry& entry : log.Entries())
                if (entry.level == LogLevel::Error || entry.text.find("[Scene]") != std::string::npos)
                    problems.push_back(entry.text);
        }
    }
    void TearDown() override {
        KDataInfoManager::ResetInstance();
        SvNetDataCenter::ResetStageInfo();
        // Reads still in flight (a button's click sound) finish and their results run, so no
        // routine waiting on one is left suspended when the engine goes.
        for (int i = 0; i < 3; ++i) {
            // Waiting comes before stepping, so the step can deliver what was read. A routine
            // resumed by that step may start another read, which the next round then picks up.
            Resources::WaitForPendingReads();
            backend.Step();
        }
        // The roots are taken away last, after the rounds above have let pending reads finish.
        Resources::SetRoots({});
    }

    // Steps until the framework's message box shows the question to finish; none if it never does.
    KWindow_MessageBox* AskedBox() {
        for (int i = 0; i < 60; ++i) {
            KWindowManager* windows = KWindowManager::Existing();
            // No window manager, or no box in it yet, counts as not asked so far. The text is
            // compared as well, so a box showing some other message is not taken for the question.
            KWindow_MessageBox* box = windows ? windows->MessageBox() : nullptr;
            if (box && box->GetNode().ActiveInHierarchy() && box->Message() == SvQuitConfirm::Question)
                return box;
            // The box's template may still be read on the loader's thread: let it finish, so the
            // frame count does not depend on how busy the machine is.
            Resources::WaitForPendingReads();
            backend.Step();
        }
        return nullptr;
    }
    // Null when either the node or its component is missing, so the tests assert on the result
    // before they use it.
    SvScene_Lobby* Lobby() {
        Node* node = FindPath(engine, kLobby);
        return node ? node->GetComponent<SvScene_Lobby>() : nullptr;
    }
    Button* ButtonAt(const std::string& path) {
        Node* node = FindPath(engine, path);
        return node ? node->GetComponent<Button>() : nullptr;
    }

    // The order of these two matters: the backend is built on the engine, and members are
    // destroyed in reverse, so the backend goes while the engine still stands.
    Engine engine;
    HeadlessBackend backend{engine};
    std::vector<Node*> roots;
    std::vector<std::string> problems;
};

TEST_F(ApplicationSceneTest, LoadsCleanlyAndStartsInTheLobby) {
    EXPECT_FALSE(roots.empty());
    // Printing the collected entries puts the log texts into the failure message, so a broken
    // reference can be found without running the scene by hand.
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);

    SvRoot* root = SvRoot::Instance();
    ASSERT_NE(root, nullptr);
    SvScene_Lobby* lobby = Lobby();
    ASSERT_NE(lobby, nullptr);
    // The scene manager's node comes before the root's, so the root finds and opens the lobby.
    EXPECT_EQ(KScene::Current(), lobby);
    EXPECT_TRUE(lobby->GetNode().ActiveInHierarchy());
    // The match has to be present in the scene but switched off, as the lobby is the scene that
    // starts.
    Node* match = FindPath(engine, "SceneManager/SvScene_MainGame");
    ASSERT_NE(match, nullptr);
    EXPECT_FALSE(match->ActiveInHierarchy());
}

TEST_F(ApplicationSceneTest, RootReferencesAreAllSet) {
    SvRoot* root = SvRoot::Instance();
    ASSERT_NE(root, nullptr);
    // Compared with the singletons and not just with null, so a reference to a second copy of a
    // manager fails too.
    EXPECT_EQ(root->Manager.SceneManager.Get(), KSceneManager::Instance());
    EXPECT_EQ(root->Manager.SoundManager.Get(), KSoundManager::Instance());
    EXPECT_EQ(root->Manager.Lobby.Get(), Lobby());
    // Fatal, because the next line goes through the pointer; the same holds for the other
    // ASSERT_NE checks that stand before a use.
    ASSERT_NE(root->Manager.MainGame.Get(), nullptr);
    EXPECT_EQ(root->Manager.MainGame->GetNode().Name(), "SvScene_MainGame");

    EXPECT_EQ(root->Setting.StartScene, "SvScene_Lobby");
    ASSERT_NE(root->Setting.FadeInOut.Get(), nullptr);
    ASSERT_NE(root->Setting.DataInfoJson, nullptr);
    // A reference can be set and still lead to an asset without content, so the bytes are looked
    // at as well.
    EXPECT_FALSE(root->Setting.DataInfoJson->Bytes().empty());

    const auto& sprites = root->ResourceSetting;
    EXPECT_NE(sprites.StarOnSprite, nullptr);
    EXPECT_NE(sprites.StarOffSprite, nullptr);
    // The same sprite in both places would pass the null checks, yet earned and missed stars would
    // look alike.
    EXPECT_NE(sprites.StarOnSprite, sprites.StarOffSprite);
    for (const auto& sprite : sprites.FruitSprites)
        EXPECT_NE(sprite, nullptr);
    for (const auto& sprite : sprites.BombSpirtes)
        EXPECT_NE(sprite, nullptr);
    for (const auto& sprite : sprites.StoneSprites)
        EXPECT_NE(sprite, nullptr);

    ASSERT_NE(root->EngineCamera.Get(), nullptr);
    // The match fits its board to this height.
    EXPECT_FLOAT_EQ(root->EngineCamera->orthographicSize, 13.5f);
    ASSERT_NE(root->UIBlurImage.Get(), nullptr);

    // Started: fade and blur hidden, and a fade-out first fades in from clear instead of jumping to black.
    EXPECT_FALSE(root->Setting.FadeInOut->GetNode().ActiveSelf());
    EXPECT_FLOAT_EQ(root->Setting.FadeInOut->Alpha(), 0.0f);
    EXPECT_FALSE(root->UIBlurImage->GetNode().ActiveSelf());
}

TEST_F(ApplicationSceneTest, LobbyPopupsAndStageButtonsAreSet) {
    SvScene_Lobby* lobby = Lobby();
    ASSERT_NE(lobby, nullptr);
    ASSERT_NE(lobby->Setting.PostLobby.Get(), nullptr);
    // The names stand in the order of ePopupType, because the popups are indexed by that enum. The
    // array is sized by PopupCount, so a popup added there needs its name here too; a place left
    // out would be a null pointer.
    const char* popupNames[SvScene_Lobby::PopupCount] = {
        "Popup_Login",          "Popup_Lobby",  "Popup_GradeSelect", "Popup_MainStageSelect",
        "Popup_SubStageSelect", "Popup_MyInfo", "Popup_RankInfo"};
    for (int i = 0; i < SvScene_Lobby::PopupCount; ++i) {
        Node* popup = lobby->Setting.Popups[i].Get();
        ASSERT_NE(popup, nullptr) << "popup " << i;
        EXPECT_EQ(popup->Name(), popupNames[i]) << "popup " << i;
        EXPECT_FALSE(popup->ActiveSelf()) << popupNames[i] << " is shown at start";
    }

    ASSERT_NE(lobby->LoginInfo.Id.Get(), nullptr);
    ASSERT_NE(lobby->LoginInfo.Password.Get(), nullptr);
    // The field's own type and the type stored beside it in LoginInfo are separate settings, and
    // both have to say Password.
    EXPECT_EQ(lobby->LoginInfo.Password->contentType, InputField::ContentType::Password);
    EXPECT_EQ(lobby->LoginInfo.PasswordContentType, InputField::ContentType::Password);

    // Shared by the main and the sub stages. A fatal check inside the lambda leaves the lambda and
    // not the test, so the loops below go on to the next button, and `what` tells which one
    // failed.
    auto checkStageButton = [](const SvMainStageInfo* info, const std::string& what) {
        ASSERT_NE(info, nullptr) << what;
        ASSERT_NE(info->Button.Get(), nullptr) << what;
        // The button has to sit on the very node that carries the stage info, and the stars
        // beneath it. This catches a reference that still points into a neighbouring stage button,
        // which a null check would accept.
        EXPECT_EQ(&info->Button->GetNode(), &info->GetNode()) << what;
        for (const auto& star : info->StarImages) {
            ASSERT_NE(star.Get(), nullptr) << what;
            EXPECT_TRUE(star->GetNode().IsChildOf(&info->GetNode())) << what;
        }
    };
    // Six main and five sub stages, the same counts as the numbered buttons in the handler test.
    // The index starts at 0 and the label at 1, so StageInfos[0] is reported as "main stage 1".
    for (int i = 0; i < 6; ++i)
        checkStageButton(lobby->MainStage.StageInfos[i].Get(), "main stage " + std::to_string(i + 1));
    for (int i = 0; i < 5; ++i)
        checkStageButton(lobby->SubStage.StageInfos[i].Get(), "sub stage " + std::to_string(i + 1));
    // Being set is not enough for the title: it also has to lie inside the sub stage popup, or it
    // would not be shown and hidden with it.
    ASSERT_NE(lobby->SubStage.StageTitle.Get(), nullptr);
    EXPECT_TRUE(lobby->SubStage.StageTitle->GetNode().IsChildOf(
        lobby->Setting.Popups[static_cast<int>(SvScene_Lobby::ePopupType::SubStageSelect)].Get()));
}

TEST_F(ApplicationSceneTest, EveryLobbyButtonCallsAnExistingHandlerWithItsNumber) {
    SvScene_Lobby* lobby = Lobby();
    ASSERT_NE(lobby, nullptr);
    // What a button at a given path must call. Entries that name no component expect the lobby
    // scene itself; the sound panel and the login screen are named where they are the target.
    struct Expected {
        std::string method;
        std::vector<int> args;
        std::string component = kLobbyType;
    };
    // The keys are paths below the lobby's node, which is why the loop further down cuts the
    // lobby's own path off the front before it looks a button up.
    const std::string P = "Canvas/Popups/";
    std::map<std::string, Expected> expected = {
        {"Canvas/PostLobby/GameStart", {"OnClick_GameStart", {}}},
        {"Canvas/PostLobby/GameFinish", {"OnClick_GameFinish", {}}},
        {P + "Popup_Login/Panel/Login", {"OnClick_Login", {}}},
        {P + "Popup_Login/Panel/GuestLogin", {"OnClick_GuestLogin", {}}},
        {P + "Popup_Login/Panel/SignUp", {"OnClick_SignUp", {}}},
        {P + "Popup_Login/Panel/FindIdAndPassword", {"OnClick_FindIdAndPassword", {}}},
        {P + "Popup_Login/Panel/Close", {"OnClick_LoginClose", {}}},
        {P + "Popup_Lobby/Panel/MainStage", {"OnClick_LobbyButton", {1}}},
        {P + "Popup_Lobby/Panel/MyInfo", {"OnClick_LobbyButton", {2}}},
        {P + "Popup_Lobby/Panel/RankInfo", {"OnClick_LobbyButton", {3}}},
        {P + "Popup_Lobby/Panel/Close", {"OnClick_LobbyClose", {}}},
        {P + "Popup_GradeSelect/Panel/Close", {"OnClick_GradeSelectClose", {}}},
        {P + "Popup_MainStageSelect/Panel/Close", {"OnClick_MainStageSelectClose", {}}},
        {P + "Popup_SubStageSelect/Panel/Close", {"OnClick_SubStageSelectClose", {}}},
        {P + "Popup_MyInfo/Panel/Close", {"OnClick_MyInfoClose", {}}},
        {P + "Popup_MyInfo/Panel/Confirm", {"OnClick_CloseComingSoon", {}}},
        {P + "Popup_RankInfo/Panel/Close", {"OnClick_RankInfoClose", {}}},
        {P + "Popup_RankInfo/Panel/Confirm", {"OnClick_RankInfoClose", {}}},
        {"Canvas/LogInPanel/GameExit", {"GameExit", {}, "LogInPanel"}},
        {"Canvas/PostLobby/SoundButton", {"OnClick_Open", {}, "Kavro.Sorvane.SvSoundPanel"}},
        {"Canvas/SoundPanel/Overlay/Panel/Music", {"OnClick_Music", {}, "Kavro.Sorvane.SvSoundPanel"}},
        {"Canvas/SoundPanel/Overlay/Panel/Effects", {"OnClick_Effects", {}, "Kavro.Sorvane.SvSoundPanel"}},
        {"Canvas/SoundPanel/Overlay/Panel/Volume", {"OnClick_Volume", {}, "Kavro.Sorvane.SvSoundPanel"}},
        {"Canvas/SoundPanel/Overlay/Panel/Close", {"OnClick_Close", {}, "Kavro.Sorvane.SvSoundPanel"}},
    };
    // Only grades 3 to 6 have levels and quizzes, so only they get a button.
    for (int grade = 3; grade <= 6; ++grade)
        expected[P + "Popup_GradeSelect/Panel/Grade" + std::to_string(grade)] = {"OnClick_GradeSelect",
                                                                                 {grade}};
    // The number in the node's name is the number passed to the handler: "Stage4" has to call
    // OnClick_MainStage with 4. The sub stages below follow the same rule.
    for (int stage = 1; stage <= 6; ++stage)
        expected[P + "Popup_MainStageSelect/Panel/Stage" + std::to_string(stage)] = {"OnClick_MainStage",
                                                                                     {stage}};
    for (int stage = 1; stage <= 5; ++stage)
        expected[P + "Popup_SubStageSelect/Panel/SubStage" + std::to_string(stage)] = {"OnClick_SubStage",
                                                                                       {stage}};

    // The login screen binds these three itself when it is created; a scene binding would run twice.
    std::vector<const Button*> boundInCode;
    for (LogInPanel* panel : engine.FindObjectsOfType<LogInPanel>(true))
        boundInCode.insert(boundInCode.end(),
                           {panel->loginButton.Get(), panel->guestButton.Get(), panel->viewPassword.Get()});

    // The slash at the end is part of what is cut off:
    // "SceneManager/SvScene_Lobby/Canvas/PostLobby/GameStart" becomes
    // "Canvas/PostLobby/GameStart".
    const std::string lobbyPath = PathOf(&lobby->GetNode()) + "/";
    int matched = 0;
    // Passing true brings in inactive nodes as well; the popups are hidden at this point and their
    // buttons would otherwise be skipped.
    for (Button* button : lobby->GetNode().GetComponentsInChildren<Button>(true)) {
        std::string path = PathOf(&button->GetNode()).substr(lobbyPath.size());
        SCOPED_TRACE(path);
        if (std::find(boundInCode.begin(), boundInCode.end(), button) != boundInCode.end()) {
            EXPECT_TRUE(button->onClick.empty());
            continue;
        }
        // Exactly one binding: with none the button does nothing, and with two one press would run
        // two handlers.
        ASSERT_EQ(button->onClick.size(), 1u);
        const MethodBinding& binding = button->onClick.front();
        Component* target = binding.target.Get();
        ASSERT_NE(target, nullptr);
        const TypeInfo* type = DynamicType(*target);
        ASSERT_NE(type, nullptr);
        // A handler is looked up by name and then by its number of parameters, so an overload that
        // takes a different count does not hide a wrong binding. The argument values are compared
        // separately below.
        auto methods = type->FindMethods(binding.method);
        bool fits = std::any_of(methods.begin(), methods.end(), [&](const MethodInfo* method) {
            return method->parameters.size() == binding.args.size();
        });
        EXPECT_TRUE(fits) << type->FullName() << " has no " << binding.method << " taking "
                          << binding.args.size() << " argument(s)";

        // This finds buttons that are in the scene but not in the table. The reverse, an entry
        // without a button, is found by the count after the loop.
        auto it = expected.find(path);
        ASSERT_NE(it, expected.end()) << "a button nobody expects";
        ++matched;
        EXPECT_EQ(type->FullName(), it->second.component);
        EXPECT_EQ(binding.method, it->second.method);
        // The scene stores the arguments in a generic form; they are turned into ints first so the
        // whole list can be compared at once, its length included.
        std::vector<int> args;
        for (const auto& arg : binding.args)
            args.push_back(arg.get<int>());
        EXPECT_EQ(args, it->second.args);
    }
    // The table holds 24 fixed entries plus 4 grades, 6 main stages and 5 sub stages, 39 in all. A
    // button that was removed or renamed leaves the count short.
    EXPECT_EQ(matched, static_cast<int>(expected.size()));
    // Three buttons from one login screen; a second screen in the scene would make it six.
    EXPECT_EQ(boundInCode.size(), 3u);
}

TEST_F(ApplicationSceneTest, LoginScreenStandsInTheLobbyAboveEverythingElse) {
    auto panels = engine.FindObjectsOfType<LogInPanel>();
    ASSERT_EQ(panels.size(), 1u)
        << "the server client looks for exactly one login screen among the loaded scenes";
    LogInPanel* panel = panels.front();
    ASSERT_NE(panel->idInput.Get(), nullptr);
    ASSERT_NE(panel->passwordInput.Get(), nullptr);
    ASSERT_NE(panel->errorText.Get(), nullptr);
    ASSERT_NE(panel->errorObject.Get(), nullptr);
    ASSERT_NE(panel->loginButton.Get(), nullptr);
    ASSERT_NE(panel->guestButton.Get(), nullptr);
    ASSERT_NE(panel->viewPassword.Get(), nullptr);
    EXPECT_EQ(panel->passwordInput->contentType, InputField::ContentType::Password);
    // The id has to stay readable while it is typed, so it must not share the password field's
    // type.
    EXPECT_NE(panel->idInput->contentType, InputField::ContentType::Password);
    EXPECT_FALSE(panel->errorObject->ActiveSelf());
    // The text may be the error object itself or lie below it. Either way, switching that object
    // off hides the text too.
    EXPECT_TRUE(panel->errorText->GetNode().IsChildOf(panel->errorObject.Get()) ||
                &panel->errorText->GetNode() == panel->errorObject.Get());

    SvScene_Lobby* lobby = Lobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(panel->GetNode().IsChildOf(&lobby->GetNode()));
    // Last in its canvas, so it covers the main panel and every popup.
    Node* canvas = panel->GetNode().Parent();
    ASSERT_NE(canvas, nullptr);
    // Later siblings are drawn over earlier ones, so the screen needs the highest index: 4 in a
    // canvas with 5 children.
    EXPECT_EQ(panel->GetNode().SiblingIndex(), static_cast<int>(canvas->ChildCount()) - 1);
}

// "정말 끝낼까요?" in the framework's message box, with 예 and 아니요: only 예 ends the game.
TEST_F(ApplicationSceneTest, FinishingTheGameAsksFirstAndOnlyYesEndsIt) {
    SvScene_Lobby* lobby = Lobby();
    ASSERT_NE(lobby, nullptr);
    // Counts the presses announced under the two answer labels. Other buttons report through the
    // same event and add 0.
    int answers = 0;
    KAnyHandler counter(KHandler<std::string>(
        [&](std::string label) { answers += label == "QuitYes" || label == "QuitNo"; }));
    // Kept in a variable because the same handler has to be handed to UnregisterEvent at the end;
    // it refers to the local `answers` and must not stay registered after the test.
    KEventHandler::RegisterEvent(SvBase::OnClickButton, counter);
    // No is answered first: its round expects that no quit has been requested, which could not be
    // told apart once a yes had gone before it.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        answers = 0;
        lobby->OnClick_GameFinish();
        KWindow_MessageBox* box = AskedBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->ButtonYes()->ActiveSelf());
        EXPECT_TRUE(box->ButtonNo()->ActiveSelf());
        EXPECT_FALSE(box->ButtonOk()->ActiveSelf());
        lobby->OnClick_GameFinish(); // pressed again while asked: still one question
        // Gives the second press a frame to take effect before the answer, so a second question
        // would have had its chance to appear.
        backend.Step();
        (yes ? box->ButtonYes() : box->ButtonNo())->GetComponent<Button>()->Click();
        backend.Step();
        // One answer for one press. Asking twice must not have attached the handlers twice, which
        // would show up here as 2.
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(engine.QuitRequested(), yes);
        // The box has to be gone after either answer, since the next round waits for it to be
        // shown anew.
        EXPECT_FALSE(box->GetNode().ActiveSelf());
    }
    KEventHandler::UnregisterEvent(SvBase::OnClickButton, counter);
}

TEST_F(ApplicationSceneTest, TheWindowsCloseButtonAsksDuringAMatchAndStopsItsTime) {
    SvRoot* root = SvRoot::Instance();
    ASSERT_NE(root, nullptr);
    // Goes through the scene manager, as the game does, so the match becomes the current scene and
    // is not merely a node switched on.
    root->Manager.SceneManager->ChangeScene("SvScene_MainGame", nullptr, nullptr, false);
    auto* match = dynamic_cast<SvScene_MainGame*>(root->Manager.MainGame.Get());
    ASSERT_NE(match, nullptr);
    // The change takes some frames. The loop ends as soon as the match is current, and 200 is just
    // the limit after which the assert below reports that it never came.
    for (int i = 0; i < 200 && KScene::Current() != match; ++i)
        backend.Step();
    ASSERT_EQ(KScene::Current(), match);
    match->OnClick_OK();
    // The time has to be running beforehand; otherwise the 0 expected while the question is shown
    // would prove nothing.
    ASSERT_FLOAT_EQ(SvScene_MainGame::TimeScale, 1);

    backend.PressWindowClose();
    // Checked before the box is waited for: the press itself must not request the end, not even
    // for a frame.
    EXPECT_FALSE(engine.QuitRequested());
    KWindow_MessageBox* box = AskedBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(SvScene_MainGame::TimeScale, 0) << "the match stands still while asked";
    box->OnClick_No();
    // Answering no has to set the time going again, or the pupil would return to a match that
    // stands still.
    EXPECT_FLOAT_EQ(SvScene_MainGame::TimeScale, 1);
    EXPECT_FALSE(engine.QuitRequested());

    // Pressed again while asked: the window closes.
    backend.PressWindowClose();
    // The question has to be on screen again before the second press; without it the press would
    // count as a first one and merely ask.
    ASSERT_NE(AskedBox(), nullptr);
    EXPECT_FALSE(engine.QuitRequested());
    backend.PressWindowClose();
    EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(ApplicationSceneTest, TheWindowsCloseButtonQuitsAtOnceOutsideAMatch) {
    // No frame is stepped in between, so the request has to be made within the press itself.
    backend.PressWindowClose();
    EXPECT_TRUE(engine.QuitRequested()) << "in the lobby nothing is lost";
}

TEST_F(ApplicationSceneTest, MessageBoxButtonsRunTheirCallbackThenClose) {
    PopupManager* box = PopupManager::Instance();
    ASSERT_NE(box, nullptr);
    // Two boxes could exist while a static points at just one. If the instance were not the one
    // set up in the scene, its references would be empty and the checks below could not run.
    ASSERT_NE(box->popupBox.Get(), nullptr) << "the message box of the scene must be the instance";
    ASSERT_NE(box->cancelButton.Get(), nullptr);
    ASSERT_NE(box->message.Get(), nullptr);
    EXPECT_FALSE(box->popupBox->ActiveSelf());
    // The box offers a reference for its cancel button but none here for confirm, so confirm is
    // found as the button under the box that does not sit on the cancel node.
    Button* confirm = nullptr;
    for (Button* b : box->popupBox->GetComponentsInChildren<Button>(true))
        if (&b->GetNode() != box->cancelButton.Get()) confirm = b;
    Button* cancel = box->cancelButton->GetComponent<Button>();
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(cancel, nullptr);

    // One way of using the box: whether cancel is offered, which button is pressed, and how often
    // each callback must have run afterwards.
    struct Case {
        const char* name;
        bool withCancel;
        bool pressCancel;
        int confirms, cancels;
    };
    const Case cases[] = {
        {"confirm alone", false, false, 1, 0},
        {"confirm beside cancel", true, false, 1, 0},
        {"cancel", true, true, 0, 1},
    };
    // The same box serves all three rows in turn, so state left behind by one row, such as a
    // cancel button still shown, would be noticed in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int confirms = 0, cancels = 0;
        // The callbacks refer to the counters of this round. That is safe only because the box
        // lets go of them once it closes, which the last two checks of the loop confirm.
        box->PopupOpen(
            c.withCancel, "종료시간이 되어 게임이 종료됩니다.", [&] { ++confirms; }, [&] { ++cancels; });
        backend.Step();
        ASSERT_TRUE(box->popupBox->ActiveInHierarchy());
        EXPECT_EQ(box->cancelButton->ActiveSelf(), c.withCancel);
        EXPECT_EQ(box->message->GetText(), "종료시간이 되어 게임이 종료됩니다.");
        // The result of Click is checked as well, so a button that does not take the press fails
        // here and not just through the counts.
        EXPECT_TRUE((c.pressCancel ? cancel : confirm)->Click());
        EXPECT_EQ(confirms, c.confirms);
        EXPECT_EQ(cancels, c.cancels);
        EXPECT_FALSE(box->popupBox->ActiveSelf());
        // Both callbacks are dropped, including the one that was not chosen; otherwise a later
        // message without callbacks could run an old one.
        EXPECT_FALSE(static_cast<bool>(box->confirm));
        EXPECT_FALSE(static_cast<bool>(box->cancel));
    }
}

TEST_F(ApplicationSceneTest, SharedServicesLiveOnPersistentNodesAndDrawInOrder) {
    PopupManager* box = PopupManager::Instance();
    ASSERT_NE(box, nullptr);
    // Kept nodes stand at the root level, so the box carries its own canvas.
    EXPECT_TRUE(box->GetNode().IsKeptAcrossScenes());
    EXPECT_EQ(box->GetNode().Parent(), nullptr);
    EXPECT_NE(box->GetNode().GetComponent<Canvas>(), nullptr);
    // The visible box has to hang below the kept node, or it would be lost with the scene while
    // the instance lived on.
    EXPECT_TRUE(box->popupBox->IsChildOf(&box->GetNode()));

    auto links = engine.FindObjectsOfType<DeepLinkManager>();
    ASSERT_EQ(links.size(), 1u);
    // The root is asked because the link handler may sit deeper in a tree whose top node is the
    // one that is kept.
    EXPECT_TRUE(links.front()->GetNode().Root()->IsKeptAcrossScenes());

    SvRoot* root = SvRoot::Instance();
    SvScene_Lobby* lobby = Lobby();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(lobby, nullptr);
    ASSERT_NE(root->Setting.FadeInOut.Get(), nullptr);
    const Node& fade = root->Setting.FadeInOut->GetNode();
    // The fade covers the lobby; the message box stays readable over a finished fade-out, since
    // its confirm button is the pupil's only way on.
    EXPECT_GT(CanvasOrder(fade), CanvasOrder(*lobby->Setting.PostLobby.Get()));
    EXPECT_GT(CanvasOrder(*box->popupBox.Get()), CanvasOrder(fade));
    // Fade and blur share a parent, so no canvas order separates them and the sibling index
    // decides: the higher one is drawn on top, and that has to be the fade.
    EXPECT_EQ(fade.Parent(), root->UIBlurImage->GetNode().Parent());
    EXPECT_GT(fade.SiblingIndex(), root->UIBlurImage->GetNode().SiblingIndex());
}

// The window manager stands in the scene with its surfaces: windows over every screen, the
// combo texts of the match above the windows, and its fade over both.
TEST_F(ApplicationSceneTest, TheWindowManagerHoldsTheSurfacesAndTheComboTextsDrawAboveTheMatch) {
    ASSERT_EQ(engine.FindObjectsOfType<KWindowManager>().size(), 1u);
    KWindowManager* windows = KWindowManager::Instance();
    ASSERT_NE(windows, nullptr);
    // Asking for the instance can create a manager, so a result that is not null says little. The
    // name shows that it is the one from the scene.
    EXPECT_EQ(windows->GetNode().Name(), "KWindowManager") << "the scene's own, not one made on demand";
    ASSERT_NE(windows->GetBaseCanvas(), nullptr);
    ASSERT_NE(windows->GetPostCanvas(), nullptr);
    ASSERT_NE(windows->FadeImage(), nullptr);
    EXPECT_NE(windows->GetBaseCanvas(), windows->GetPostCanvas());
    // Both have to be root canvases, so that the sorting orders compared further down are the ones
    // that place them against each other.
    EXPECT_TRUE(windows->GetBaseCanvas()->IsRootCanvas() && windows->GetPostCanvas()->IsRootCanvas());
    EXPECT_FALSE(windows->FadeImage()->GetNode().ActiveSelf());

    SvRoot* root = SvRoot::Instance();
    ASSERT_NE(root, nullptr);
    auto* match = dynamic_cast<SvScene_MainGame*>(root->Manager.MainGame.Get());
    ASSERT_NE(match, nullptr);
    Node* comboRoot = match->Setting.ComboRoot.Get();
    ASSERT_NE(comboRoot, nullptr);
    // The match refers to the combo root, but the node lies under the window manager. That is how
    // its texts can appear above the windows while the match itself stays below them.
    EXPECT_TRUE(comboRoot->IsChildOf(&windows->GetPostCanvas()->GetNode())) << PathOf(comboRoot);

    // The order to keep, from back to front, is the match's own canvases, the base canvas, the
    // post canvas and then the fade.
    const int base = windows->GetBaseCanvas()->sortingOrder, post = windows->GetPostCanvas()->sortingOrder;
    EXPECT_GT(post, base);
    EXPECT_GT(CanvasOrder(windows->FadeImage()->GetNode()), post);
    // Inactive canvases are included, because the match scene is switched off while the lobby is
    // open.
    for (Canvas* canvas : match->GetNode().GetComponentsInChildren<Canvas>(true))
        EXPECT_LT(canvas->sortingOrder, base) << PathOf(&canvas->GetNode()) << " draws over the windows";
}

// A tap on the middle of every control of every screen reaches that control: nothing drawn over
// it (a title ribbon, a neighbour, the login screen, a shade) takes the touch instead.
TEST_F(ApplicationSceneTest, EveryControlOfEveryScreenTakesATapOnItsMiddle) {
    SvScene_Lobby* lobby = Lobby();
    PopupManager* box = PopupManager::Instance();
    ASSERT_NE(lobby, nullptr);
    ASSERT_NE(box, nullptr);
    auto panels = engine.FindObjectsOfType<LogInPanel>();
    ASSERT_EQ(panels.size(), 1u);
    Node& loginScreen = panels.front()->GetNode();
    UIEventSystem* ui = UIEventSystem::Of(engine);
    ASSERT_NE(ui, nullptr);

    // Taps the middle of each button and input field found under `screen`. The failure message
    // names the screen, the control and, for buttons, what was hit in its place.
    auto expectTappable = [&](Node& screen, const std::string& what) {
        backend.Step(); // hit targets are those of the last frame drawn
        int controls = 0;
        // Corners 0 and 2 lie opposite each other, so their average is the centre: (10, 20) and
        // (110, 60) give (60, 40).
        auto middle = [](Node& node) {
            auto corners = node.GetComponent<RectTransform>()->WorldCorners();
            return Vector2{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
        };
        for (Button* button : screen.GetComponentsInChildren<Button>()) {
            ++controls;
            // The ray returns a graphic, often a label or picture inside the button, so the
            // nearest button from there upwards is compared and not the graphic itself.
            Graphic* hit = ui->Raycast(engine, middle(button->GetNode()));
            EXPECT_TRUE(hit && hit->GetNode().GetComponentInParent<Button>() == button)
                << what << ": " << PathOf(&button->GetNode()) << " is covered by "
                << (hit ? PathOf(&hit->GetNode()) : std::string("nothing"));
        }
        for (InputField* field : screen.GetComponentsInChildren<InputField>()) {
            ++controls;
            // Works as for the buttons: a hit on the text inside a field counts as a hit on the
            // field.
            Graphic* hit = ui->Raycast(engine, middle(field->GetNode()));
            EXPECT_TRUE(hit && hit->GetNode().GetComponentInParent<InputField>() == field)
                << what << ": " << PathOf(&field->GetNode()) << " is covered";
        }
        // A screen on which nothing was found would pass without a single tap, so at least one
        // control is required.
        EXPECT_GT(controls, 0) << what;
    };

    // The login screen lies over the rest of the lobby, so it is tested first and then switched
    // off; left on, it would take the taps meant for the main panel and the popups.
    expectTappable(loginScreen, "login screen");
    loginScreen.SetActive(false);
    expectTappable(*lobby->Setting.PostLobby.Get(), "main panel");
    for (int i = 0; i < SvScene_Lobby::PopupCount; ++i) {
        auto type = static_cast<SvScene_Lobby::ePopupType>(i);
        lobby->Setting.ActivePopup(type);
        expectTappable(*lobby->Setting.Popups[i].Get(), "popup " + std::to_string(i));
    }
    // The popups are closed before the sound panel is opened, so that the last of them is not in
    // the way.
    lobby->Setting.ActivePopup(SvScene_Lobby::ePopupType::None);
    auto* sound = FindPath(engine, std::string(kLobby) + "/Canvas/SoundPanel")->GetComponent<SvSoundPanel>();
    ASSERT_NE(sound, nullptr);
    sound->OnClick_Open();
    expectTappable(*sound->Overlay.Get(), "sound panel");
    // Closed again before the message box is tested, which leaves one screen open at a time.
    sound->OnClick_Close();
    // Opened with a cancel button, so both of the box's buttons are there to be tapped.
    box->PopupOpen(true, "확인해 주세요.");
    expectTappable(*box->popupBox.Get(), "message box");
}

// A popup's close button must not sit over a button of the screen beneath: a quick second tap
// would land on what lies under it once the popup has gone (the main stage popup's close button
// once sat on "게임 종료", which quits the game).
TEST_F(ApplicationSceneTest, NoPopupCloseButtonSitsOverAButtonBeneathIt) {
    SvScene_Lobby* lobby = Lobby();
    ASSERT_NE(lobby, nullptr);
    // A button's area in world coordinates, with its path for the failure message.
    struct Box {
        float left, bottom, right, top;
        std::string path;
    };
    // Collects the areas of the buttons under a screen, or just those whose node is named "Close".
    // Hidden buttons count too, since the popups are compared without being opened.
    auto boxesOf = [](Node& screen, bool closeOnly) {
        std::vector<Box> boxes;
        for (Button* button : screen.GetComponentsInChildren<Button>(true)) {
            if (closeOnly && button->GetNode().Name() != "Close") continue;
            // The smaller and larger values are picked from two opposite corners, so the result
            // does not depend on which corner comes first.
            auto c = button->GetNode().GetComponent<RectTransform>()->WorldCorners();
            boxes.push_back({std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y), std::max(c[0].x, c[2].x),
                             std::max(c[0].y, c[2].y), PathOf(&button->GetNode())});
        }
        return boxes;
    };
    // Areas that merely touch do not overlap: with one ending at x = 100 and the next starting at
    // 100, 100 < 100 is false.
    auto overlap = [](const Box& a, const Box& b) {
        return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
    };
    const std::vector<Box> beneath = boxesOf(*lobby->Setting.PostLobby.Get(), false);
    // With no buttons beneath, the comparison below would have nothing to check and would pass for
    // the wrong reason.
    ASSERT_FALSE(beneath.empty());
    std::vector<Node*> above;
    for (int i = 0; i < SvScene_Lobby::PopupCount; ++i)
        above.push_back(lobby->Setting.Popups[i].Get());
    for (Node* screen : above) {
        ASSERT_NE(screen, nullptr);
        const std::vector<Box> closes = boxesOf(*screen, true);
        // Every popup needs a button named exactly "Close"; a renamed one would otherwise slip out
        // of the comparison unnoticed.
        EXPECT_FALSE(closes.empty()) << PathOf(screen) << " has no close button";
        for (const Box& top : closes)
            for (const Box& under : beneath)
                EXPECT_FALSE(overlap(top, under)) << top.path << " sits over " << under.path;
    }
}

TEST_F(ApplicationSceneTest, PlayerBadgeNamesTheLoginAndTheGradeOnceItIsKnown) {
    auto badges = engine.FindObjectsOfType<SvPlayerBadge>();
    ASSERT_EQ(badges.size(), 1u);
    SvPlayerBadge* badge = badges.front();
    ASSERT_NE(badge->Label.Get(), nullptr);
    ASSERT_NE(badge->Frame.Get(), nullptr);
    EXPECT_FALSE(badge->Frame->ActiveSelf()) << "nobody is logged in yet";

    // The selection reads grade 1 for everyone until a grade is chosen: the badge never shows it.
    SvNetDataCenter::Grade = eGrade::Es1;
    // What is known about the login, and the label expected for it. An empty `shown` means that
    // the badge is hidden.
    struct Case {
        std::string uuid, loginId;
        bool guest;
        int knownGrade;
        std::string shown;
    };
    // Without a uuid the badge stays hidden, even with a name and a grade at hand. A grade of 0 or
    // 9 leaves the name alone, while 3, 4 and 6 are added to it. A guest login, or an empty login
    // id, is shown as 손님.
    const std::vector<Case> cases = {
        {"", "pupil01", false, 3, ""},
        {"u-1", "pupil01", false, 0, "pupil01"},
        {"u-1", "pupil01", false, 4, "pupil01 · 4학년"},
        {"u-1", "", false, 3, "손님 · 3학년"},
        {"u-1", "pupil01", true, 6, "손님 · 6학년"},
        {"u-1", "pupil01", false, 9, "pupil01"},
    };
    for (const Case& c : cases) {
        NetworkManager::uuid = c.uuid;
        NetworkManager::loginId = c.loginId;
        NetworkManager::isGuestLogin = c.guest;
        NetworkManager::knownGrade = c.knownGrade;
        // The badge is brought up to date by a frame, so the values set above show only after this
        // step.
        backend.Step();
        EXPECT_EQ(badge->Frame->ActiveSelf(), !c.shown.empty()) << c.shown;
        // The label is compared only while the badge is shown; what a hidden label still holds
        // does not matter.
        if (!c.shown.empty()) EXPECT_EQ(badge->Label->text, c.shown);
    }

    // Choosing a grade in the lobby makes it known.
    NetworkManager::knownGrade = 0;
    // The login of the last row is still in place, uuid "u-1" and id "pupil01" without guest, so
    // choosing grade 5 is the only change and the label must gain "5학년".
    Lobby()->OnClick_GradeSelect(5);
    backend.Step();
    EXPECT_EQ(badge->Label->text, "pupil01 · 5학년");
    // These values are static and would reach the next test, so the login and the selected grade
    // are put back here.
    NetworkManager::ResetState();
    SvNetDataCenter::Grade = static_cast<eGrade>(-1);
}

TEST_F(ApplicationSceneTest, TouchTargetsAndTextsAreLargeEnough) {
    ASSERT_NE(Lobby(), nullptr);
    ASSERT_NE(PopupManager::Instance(), nullptr);
    // The message box stands on a root node of its own and is not found below the lobby, so it is
    // listed as a second screen.
    std::vector<Node*> screens = {&Lobby()->GetNode(), &PopupManager::Instance()->GetNode()};
    for (Node* screen : screens) {
        for (Button* button : screen->GetComponentsInChildren<Button>(true)) {
            // Width and height are checked separately, so a wide but flat button of 300 by 80
            // fails on its height. Hidden popups are measured as well.
            Vector2 size = button->GetNode().GetComponent<RectTransform>()->Size();
            EXPECT_GE(size.x, 96) << PathOf(&button->GetNode());
            EXPECT_GE(size.y, 96) << PathOf(&button->GetNode());
        }
        for (Text* text : screen->GetComponentsInChildren<Text>(true))
            EXPECT_GE(text->fontSize, 40) << PathOf(&text->GetNode());
    }
}

} // namespace

} // namespace Kavro::Sorvane::Tests
