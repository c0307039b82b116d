// The lobby: its life cycle (music, current scene, panels, login fields, the preset main
// stage), the popup transitions of every button, the grade, main stage and sub stage choice
// with their click labels and ignored presses, the main stage stars and locks summed from the
// sub stages, the local and guest login, and the sub stage press fading out into the match.
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SvBase.h"
#include "app/SvRoot.h"
#include "data/SvNetDataCenter.h"
#include "framework/core/KEventHandler.h"
#include "framework/data/KDataInfoManager.h"
#include "framework/presentation/KScene.h"
#include "framework/presentation/KSceneManager.h"
#include "framework/presentation/KSoundManager.h"
#include "lobby/SvMainStageInfo.h"
#include "lobby/SvScene_Lobby.h"
#include "lobby/SvSubStageInfo.h"
#include "match/SvScene_MainGame.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/RecordingAudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Sprite.h"
#include "platform/resources/Resources.h"
#include "platform/scene/MethodBinding.h"
#include "platform/ui/BlurPanel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "server/NetworkManager.h"
#include "tests/platform/audio/TestSounds.h"

namespace Kavro::Sorvane::Tests {

// Stands in for the match: the lobby only changes to it.
class LobbyTestMatch : public KScene {};
// Registered with KScene as its base. Boot adds this type by default, so a change of scene can be
// checked without building the real match; only Boot(true) puts an SvScene_MainGame in its place.
KAVRO_REGISTER_TYPE(LobbyTestMatch, "Kavro.Sorvane.Tests.LobbyTestMatch").Base<KScene>();

namespace {

using Popup = SvScene_Lobby::ePopupType;

// The popups the tests switch and read. Each value, cast to an index, also addresses the
// seven-element popups array of the fixture and the lobby's own popup table, so every value listed
// has to lie between 0 and 6.
constexpr std::array<Popup, 7> kPopups = {Popup::Login,           Popup::Lobby,          Popup::GradeSelect,
                                          Popup::MainStageSelect, Popup::SubStageSelect, Popup::MyInfo,
                                          Popup::RankInfo};

// Gives the popup nodes built in BuildLobby their names. Values that are no real popup, such as
// None and Max, end in the default branch.
const char* PopupName(Popup p) {
    switch (p) {
    case Popup::Login:
        return "Login";
    case Popup::Lobby:
        return "Lobby";
    case Popup::GradeSelect:
        return "GradeSelect";
    case Popup::MainStageSelect:
        return "MainStageSelect";
    case Popup::SubStageSelect:
        return "SubStageSelect";
    case Popup::MyInfo:
        return "MyInfo";
    case Popup::RankInfo:
        return "RankInfo";
    default:
        return "?";
    }
}

// A stage button as the scene holds it: the widget, its button and three star images.
template <class W>
W* MakeWidget(Engine& engine, Node* parent, const std::string& name) {
    // The widget and its button share one node, while the star images sit on child nodes. The
    // handles are filled by hand here, since no scene file does it, and ShownBy later reads the
    // button and the stars through them.
    Node* node = engine.CreateNode(name, parent);
    auto* widget = node->AddComponent<W>();
    widget->Button = Handle<Kavro::Button>(node->AddComponent<Kavro::Button>());
    // Star0 to Star2 get no sprite here. ShownBy reports an image without a star sprite, so a
    // widget that nobody filled fails the check instead of passing as one with no stars.
    for (int i = 0; i < 3; ++i)
        widget->StarImages[static_cast<std::size_t>(i)] =
            Handle<Image>(engine.CreateNode("Star" + std::to_string(i), node)->AddComponent<Image>());
    return widget;
}

// SetUp prepares the engine and the process-wide state, but leaves the shell unbuilt. Each test
// calls Boot itself, so it can first set values the opening lobby has to overwrite, or ask for the
// real match scene.
class SvScene_LobbyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep the directories of parallel runs and of different
        // tests apart, so the remove_all in TearDown deletes nothing that another test still
        // reads.
        resourceRoot = std::filesystem::temp_directory_path() /
                       ("lobby-test-" + std::to_string(::getpid()) + "-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(resourceRoot / "Sound" / "BGM");
        // The music file has to exist and the resource root has to be set before Boot, because the
        // lobby starts its music as soon as it is enabled.
        WriteMusic();
        Resources::SetRoots({resourceRoot});

        NetworkManager::isLogin = true; // no request leaves the tests unless one asks for it
        // Every label raised through SvBase::OnClickButton lands in clicks. The registration is
        // static, not tied to this fixture, so TearDown has to take it back.
        KEventHandler::RegisterEvent(SvBase::OnClickButton, clickRecorder);
        HeadlessBackend::InstallSystems(engine);
        // Has to follow InstallSystems, which supplies the audio system being asked. The cast
        // gives null if the device is of another type.
        device = dynamic_cast<RecordingAudioDevice*>(AudioSystem::Of(engine)->Device());
        backend.Step(); // the clock starts
    }

    // Undoes what outlives the fixture: the event registration, the login flag, the data manager
    // and the resource roots. The engine is a member and is destroyed only after this has run, so
    // the nodes still exist here.
    void TearDown() override {
        // The recorder's lambda holds this fixture's address. Left registered, it would write into
        // a destroyed object at the next click raised by a later test.
        KEventHandler::UnregisterEvent(SvBase::OnClickButton, clickRecorder);
        NetworkManager::isLogin = false;
        KDataInfoManager::ResetInstance();
        Resources::SetRoots({});
        std::filesystem::remove_all(resourceRoot);
    }

    // Writes half a second of sine tone. Directory and file name must match the clip path expected
    // in the first test, "Sound/BGM/18. InGame", which carries no extension.
    void WriteMusic() { TestSounds::WriteSineWav(resourceRoot / "Sound" / "BGM" / "18. InGame.wav", 0.5); }

    // The shell the lobby lives in: sound and scene managers, the lobby and a match scene under
    // the scene manager, the fade image and blur panel, and the root that opens the lobby. Every
    // node is built inactive, filled, then activated in the order the application does it.
    void Boot(bool realMatch = false) {
        // The sound manager comes first and is active at once, so it is there when the lobby asks
        // for its music.
        Node* soundNode = engine.CreateNode("SoundManager");
        soundNode->AddComponent<KSoundManager>();

        Node* managerNode = engine.CreateNode("SceneManager");
        // Keeps the scenes below from being enabled while their handles are still empty; the node
        // is activated near the end of Boot.
        managerNode->SetActive(false);
        sceneManager = managerNode->AddComponent<KSceneManager>();
        BuildLobby(managerNode);
        Node* matchNode = engine.CreateNode("SvScene_MainGame", managerNode);
        matchNode->SetActive(false);
        // With the real match, PostMainGame is a node the test can switch and read. Otherwise
        // matchFront stays null and must not be used.
        if (realMatch) {
            auto* real = matchNode->AddComponent<SvScene_MainGame>();
            matchFront = engine.CreateNode("PostMainGame", matchNode);
            real->Setting.PostMainGame = Handle<Node>(matchFront);
            match = real;
        } else {
            match = matchNode->AddComponent<LobbyTestMatch>();
        }

        Node* canvas = engine.CreateNode("Canvas");
        fade = engine.CreateNode("FadeInOut", canvas)->AddComponent<Image>();
        // Starts fully transparent, so a later alpha above 0 comes from a fade.
        fade->SetColor({0, 0, 0, 0});
        blur = engine.CreateNode("UIBlur", canvas)->AddComponent<BlurPanel>();

        Node* rootNode = engine.CreateNode("Root");
        rootNode->SetActive(false);
        root = rootNode->AddComponent<SvRoot>();
        // The root reaches the scenes, the fade image, the blur and the two star sprites through
        // these handles. They are set while its node is inactive, because activating it opens the
        // lobby at once.
        root->Manager.SceneManager = Handle<KSceneManager>(sceneManager);
        root->Manager.Lobby = Handle<KScene>(lobby);
        root->Manager.MainGame = Handle<KScene>(match);
        root->Setting.FadeInOut = Handle<Image>(fade);
        root->UIBlurImage = Handle<BlurPanel>(blur);
        root->ResourceSetting.StarOnSprite = starOn;
        root->ResourceSetting.StarOffSprite = starOff;

        // The scene manager goes before the root: the root opens the lobby through it.
        managerNode->SetActive(true);
        rootNode->SetActive(true); // opens the lobby
        // A failed ASSERT leaves Boot only, not the calling test, so the checks that follow in the
        // test may fail as a consequence. Look at this failure first.
        ASSERT_EQ(KScene::Current(), lobby);
        backend.Step(); // the lobby's first frame
        // Drops labels raised while booting, so a test sees just the clicks it makes itself.
        clicks.clear();
    }

    // Builds the lobby with its popups, login fields and stage buttons below the scene manager's
    // node. No popup is switched off here; the first test checks that none is left shown once the
    // lobby has opened.
    void BuildLobby(Node* parent) {
        Node* node = engine.CreateNode("SvScene_Lobby", parent);
        // Inactive until the handles are complete, since enabling the lobby already works on its
        // panels and login fields.
        node->SetActive(false);
        lobby = node->AddComponent<SvScene_Lobby>();
        postLobby = engine.CreateNode("PostLobby", node);
        lobby->Setting.PostLobby = Handle<Node>(postLobby);
        // Node array and lobby table are filled under the same index, the popup's enum value, and
        // not in order of creation. Shown and ShowOnly therefore look at the very nodes the lobby
        // switches.
        for (Popup p : kPopups) {
            Node* popup = engine.CreateNode(PopupName(p), node);
            popups[static_cast<std::size_t>(p)] = popup;
            lobby->Setting.Popups[static_cast<std::size_t>(p)] = Handle<Node>(popup);
        }
        Node* login = popups[static_cast<std::size_t>(Popup::Login)];
        idField = engine.CreateNode("Id", login)->AddComponent<InputField>();
        passwordField = engine.CreateNode("Password", login)->AddComponent<InputField>();
        lobby->LoginInfo.Id = Handle<InputField>(idField);
        lobby->LoginInfo.Password = Handle<InputField>(passwordField);
        // Six main stages and, below, five sub stages, stored from index 0. The click handlers
        // count from 1, so OnClick_MainStage(4) belongs to mainInfos[3].
        for (int m = 0; m < 6; ++m) {
            mainInfos[static_cast<std::size_t>(m)] = MakeWidget<SvMainStageInfo>(
                engine, popups[static_cast<std::size_t>(Popup::MainStageSelect)], "Main" + std::to_string(m));
            lobby->MainStage.StageInfos[static_cast<std::size_t>(m)] =
                Handle<SvMainStageInfo>(mainInfos[static_cast<std::size_t>(m)]);
        }
        for (int s = 0; s < 5; ++s) {
            subInfos[static_cast<std::size_t>(s)] = MakeWidget<SvSubStageInfo>(
                engine, popups[static_cast<std::size_t>(Popup::SubStageSelect)], "Sub" + std::to_string(s));
            lobby->SubStage.StageInfos[static_cast<std::size_t>(s)] =
                Handle<SvSubStageInfo>(subInfos[static_cast<std::size_t>(s)]);
        }
    }

    // Reads each popup's own active flag, not whether it is visible. That lets the tests tell a
    // popup that was really hidden from one that merely sits under the disabled lobby node.
    std::set<Popup> Shown() const {
        std::set<Popup> shown;
        for (Popup p : kPopups)
            if (popups[static_cast<std::size_t>(p)]->ActiveSelf()) shown.insert(p);
        return shown;
    }

    // Sets up a starting state directly on the nodes, past the lobby's handlers, so no label is
    // raised and no stage button is filled.
    void ShowOnly(std::set<Popup> shown) {
        for (Popup p : kPopups)
            popups[static_cast<std::size_t>(p)]->SetActive(shown.count(p) > 0);
    }

    // Gives one sub stage record by grade, main stage and sub stage, all counted from 0, while the
    // enums and the click handlers count from 1. Grade Es3, main stage 2 and sub stage 4 are
    // Stage(2, 1, 3).
    static SvNetData_StageInfo& Stage(int g, int m, int s) {
        return *SvNetDataCenter::StageInfos[static_cast<std::size_t>(g)][static_cast<std::size_t>(m)]
                                           [static_cast<std::size_t>(s)];
    }

    // Stars and lock shown by a widget.
    struct Shows {
        // A locked stage is shown by a button that cannot be pressed, so interactable is the
        // inverse of the lock.
        bool interactable;
        int stars;
        // Compares both members, which lets EXPECT_EQ check lock and stars of a widget in one
        // step.
        bool operator==(const Shows&) const = default;
    };
    // Serves the sub stage widgets as well, which convert to this parameter type.
    Shows ShownBy(const SvMainStageInfo* widget) const {
        int stars = 0;
        for (const auto& image : widget->StarImages) {
            // Sprites are compared by address. starOn and starOff are two separate empty objects,
            // so they differ although their contents do not.
            EXPECT_TRUE(image->sprite == starOn || image->sprite == starOff)
                << "every star shows a star sprite";
            // Counts lit stars wherever they stand; which of the three images are lit is not
            // checked.
            if (image->sprite == starOn) ++stars;
        }
        return {widget->Button->interactable, stars};
    }

    std::filesystem::path resourceRoot;
    Engine engine;
    // Every step is a quarter second, so four frames make one second. The frame counts in the fade
    // tests rest on this value. It is declared after the engine it refers to, so it is built later
    // and destroyed earlier.
    HeadlessBackend backend{engine, 0.25f};
    RecordingAudioDevice* device = nullptr;
    // Labels in the order they were raised. The game start test also adds its server requests
    // here, to check both in one sequence.
    std::vector<std::string> clicks;
    // Captures this, so it is valid only as long as the fixture lives; see TearDown.
    KAnyHandler clickRecorder{[this](const std::string& label) { clicks.push_back(label); }};
    std::shared_ptr<const Sprite> starOn = std::make_shared<Sprite>();
    std::shared_ptr<const Sprite> starOff = std::make_shared<Sprite>();

    KSceneManager* sceneManager = nullptr;
    SvRoot* root = nullptr;
    SvScene_Lobby* lobby = nullptr;
    KScene* match = nullptr;
    // Set only by Boot(true).
    Node* matchFront = nullptr;
    Image* fade = nullptr;
    BlurPanel* blur = nullptr;
    Node* postLobby = nullptr;
    std::array<Node*, 7> popups{};
    InputField* idField = nullptr;
    InputField* passwordField = nullptr;
    std::array<SvMainStageInfo*, 6> mainInfos{};
    std::array<SvSubStageInfo*, 5> subInfos{};
};

// ---- life cycle ----

TEST_F(SvScene_LobbyTest, EnablingPlaysTheLobbyMusicShowsTheMainPanelAloneAndResetsTheLoginFields) {
    // Values other than None, set before Boot. Without them the later checks for None would also
    // pass if the lobby never reset anything.
    SvNetDataCenter::MainStage = eMainStage::Stage3;
    SvNetDataCenter::SubStage = eSubStage::Stage2;
    Boot();

    EXPECT_EQ(SvScene_Lobby::Instance(), lobby);
    EXPECT_EQ(KScene::Current(), lobby);
    EXPECT_TRUE(postLobby->ActiveSelf());
    EXPECT_TRUE(Shown().empty());
    // Created: both -1; started: the launch address presets no main stage.
    EXPECT_EQ(SvNetDataCenter::MainStage, eMainStage::None);
    EXPECT_EQ(SvNetDataCenter::SubStage, eSubStage::None);

    // Exactly one playback, so a second start of the same music during boot would fail here.
    const auto plays = device->EventsOf(RecordingAudioDevice::EventKind::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clipPath, "Sound/BGM/18. InGame");
    EXPECT_TRUE(plays[0].loop);

    EXPECT_FALSE(lobby->LoginInfo.IsGuest);
    EXPECT_EQ(passwordField->contentType, InputField::ContentType::Password);
    EXPECT_EQ(lobby->LoginInfo.PasswordContentType, InputField::ContentType::Password);
}

TEST_F(SvScene_LobbyTest, EnablingAgainClearsWhatWasTypedAndMasksThePassword) {
    Boot();
    lobby->LoginInfo.IsGuest = true;
    idField->SetText("pupil01");
    passwordField->SetText("secret");
    passwordField->SetContentType(InputField::ContentType::Standard);
    // Switching the node off and on runs the disable and enable steps again, without a change of
    // scene or a fade.
    lobby->GetNode().SetActive(false);
    lobby->GetNode().SetActive(true);

    EXPECT_FALSE(lobby->LoginInfo.IsGuest);
    EXPECT_EQ(idField->GetText(), "");
    EXPECT_EQ(passwordField->GetText(), "");
    EXPECT_EQ(passwordField->contentType, InputField::ContentType::Password);
}

TEST_F(SvScene_LobbyTest, EnablingHidesTheMatchScenesPanels) {
    Boot(/*realMatch=*/true);
    matchFront->SetActive(true);
    lobby->GetNode().SetActive(false);
    lobby->GetNode().SetActive(true);
    EXPECT_FALSE(matchFront->ActiveSelf());
}

TEST_F(SvScene_LobbyTest, DisablingHidesTheMainPanelAndEveryPopupAndTurnsTheBlurOff) {
    Boot();
    // Two popups at once, so hiding just one of them would not be enough.
    ShowOnly({Popup::Lobby, Popup::MyInfo});
    blur->GetNode().SetActive(true);
    lobby->GetNode().SetActive(false);

    EXPECT_FALSE(postLobby->ActiveSelf());
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(blur->GetNode().ActiveSelf());
}

TEST_F(SvScene_LobbyTest, ActivePopupAndSetPopupToleratePopupsOutsideTheTable) {
    Boot();
    ShowOnly({Popup::Lobby});
    LogCapture log;
    // 9 lies outside the popup table. The call still hides the lobby popup that was open, and
    // shows nothing in its place.
    lobby->Setting.ActivePopup(static_cast<Popup>(9));
    EXPECT_TRUE(Shown().empty()) << "all hidden, none shown";
    lobby->SetPopup(true, Popup::Max);
    lobby->SetPopup(true, Popup::None);
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(log.Contains("SvScene_Lobby.SetPopup: no popup 7."));
    EXPECT_FALSE(lobby->Setting.IsShown(Popup::None));

    // A valid popup right after the rejected ones shows that they left SetPopup working.
    lobby->SetPopup(true, Popup::RankInfo);
    EXPECT_EQ(Shown(), (std::set<Popup>{Popup::RankInfo}));
    lobby->SetPopup(false, Popup::RankInfo);
    EXPECT_TRUE(Shown().empty());
}

// ---- popups ----

TEST_F(SvScene_LobbyTest, EveryButtonLeavesThePopupsOfTheTransitionTable) {
    Boot();
    // Each row starts from a forced set of popups, makes one press and compares the whole set
    // afterwards, so popups that must stay are checked too. LobbyButton 1 replaces what is open
    // with the main stages, whereas LobbyButton 2 adds MyInfo on top of Lobby.
    struct Case {
        const char* what;
        std::set<Popup> before;
        std::function<void(SvScene_Lobby&)> press;
        std::set<Popup> after;
    };
    const std::set<Popup> all(kPopups.begin(), kPopups.end());
    const std::vector<Case> cases = {
        {"GameStart",
         {Popup::Login, Popup::MyInfo},
         [](auto& l) { l.OnClick_GameStart(); },
         {Popup::GradeSelect}},
        {"GradeSelectClose", all, [](auto& l) { l.OnClick_GradeSelectClose(); }, {}},
        {"GradeSelect 3", {Popup::GradeSelect}, [](auto& l) { l.OnClick_GradeSelect(3); }, {Popup::Lobby}},
        {"GradeSelect while the main stages are shown",
         {Popup::MainStageSelect},
         [](auto& l) { l.OnClick_GradeSelect(3); },
         {Popup::MainStageSelect}},
        {"GradeSelect 0",
         {Popup::GradeSelect},
         [](auto& l) { l.OnClick_GradeSelect(0); },
         {Popup::GradeSelect}},
        {"LobbyClose",
         {Popup::Lobby, Popup::RankInfo},
         [](auto& l) { l.OnClick_LobbyClose(); },
         {Popup::GradeSelect}},
        {"LobbyButton 1",
         {Popup::Lobby, Popup::MyInfo},
         [](auto& l) { l.OnClick_LobbyButton(1); },
         {Popup::MainStageSelect}},
        {"LobbyButton 2",
         {Popup::Lobby},
         [](auto& l) { l.OnClick_LobbyButton(2); },
         {Popup::Lobby, Popup::MyInfo}},
        {"LobbyButton 3",
         {Popup::Lobby},
         [](auto& l) { l.OnClick_LobbyButton(3); },
         {Popup::Lobby, Popup::RankInfo}},
        {"LobbyButton 4", {Popup::Lobby}, [](auto& l) { l.OnClick_LobbyButton(4); }, {Popup::Lobby}},
        {"MyInfoClose",
         {Popup::Lobby, Popup::MyInfo},
         [](auto& l) { l.OnClick_MyInfoClose(); },
         {Popup::Lobby}},
        {"CloseComingSoon",
         {Popup::Lobby, Popup::MyInfo},
         [](auto& l) { l.OnClick_CloseComingSoon(); },
         {Popup::Lobby}},
        {"RankInfoClose",
         {Popup::Lobby, Popup::RankInfo},
         [](auto& l) { l.OnClick_RankInfoClose(); },
         {Popup::Lobby}},
        {"MainStage 2",
         {Popup::MainStageSelect},
         [](auto& l) { l.OnClick_MainStage(2); },
         {Popup::SubStageSelect}},
        {"MainStage while the sub stages are shown",
         {Popup::SubStageSelect},
         [](auto& l) { l.OnClick_MainStage(2); },
         {Popup::SubStageSelect}},
        {"MainStage 7",
         {Popup::MainStageSelect},
         [](auto& l) { l.OnClick_MainStage(7); },
         {Popup::MainStageSelect}},
        {"MainStageSelectClose",
         {Popup::MainStageSelect},
         [](auto& l) { l.OnClick_MainStageSelectClose(); },
         {Popup::Lobby}},
        {"SubStageSelectClose",
         {Popup::SubStageSelect},
         [](auto& l) { l.OnClick_SubStageSelectClose(); },
         {Popup::MainStageSelect}},
        {"LoginClose", {Popup::Login}, [](auto& l) { l.OnClick_LoginClose(); }, {Popup::Login}},
        {"SignUp", {Popup::Login}, [](auto& l) { l.OnClick_SignUp(); }, {Popup::Login}},
        {"FindIdAndPassword", {Popup::Login}, [](auto& l) { l.OnClick_FindIdAndPassword(); }, {Popup::Login}},
        {"GuestLogin", {Popup::Login}, [](auto& l) { l.OnClick_GuestLogin(); }, {Popup::Login}},
        {"SubStage 1",
         {Popup::SubStageSelect},
         [](auto& l) { l.OnClick_SubStage(1); },
         {Popup::SubStageSelect}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The grade press depends on this value: with a main stage preset it opens the sub stages
        // instead of the lobby popup. The MainStage 2 row sets it, so it is cleared for every row
        // to keep the rows independent.
        SvNetDataCenter::MainStage = eMainStage::None;
        ShowOnly(c.before);
        // No frame is stepped between the press and the checks, so they see the immediate effect.
        // The SubStage row starts a fade, but the scene does not change within this loop.
        c.press(*lobby);
        EXPECT_EQ(Shown(), c.after);
        EXPECT_TRUE(postLobby->ActiveSelf()) << "the main panel stays";
    }
}

TEST_F(SvScene_LobbyTest, ClosingTheMainStagePopupForgetsTheMainStage) {
    Boot();
    // A main stage is chosen, then left in two steps: the first way back keeps the choice, the
    // second drops it. A kept choice would send the next grade press straight to the sub stages.
    SvNetDataCenter::Grade = eGrade::Es3;
    lobby->OnClick_LobbyButton(1);
    lobby->OnClick_MainStage(4);
    lobby->OnClick_SubStageSelectClose();
    EXPECT_EQ(SvNetDataCenter::MainStage, eMainStage::Stage4) << "back to the main stages keeps it";
    lobby->OnClick_MainStageSelectClose();
    EXPECT_EQ(SvNetDataCenter::MainStage, eMainStage::None);
    EXPECT_EQ(Shown(), (std::set<Popup>{Popup::Lobby}));
}

TEST_F(SvScene_LobbyTest, TheRootsRankInfoCloseReachesTheLobby) {
    Boot();
    lobby->OnClick_LobbyButton(3);
    // The root has a handler of its own for this button. The popup belongs to the lobby, so the
    // press has to be passed on, and the label is checked as the last one raised.
    root->OnClick_RankInfoClose();
    EXPECT_FALSE(popups[static_cast<std::size_t>(Popup::RankInfo)]->ActiveSelf());
    EXPECT_EQ(clicks.back(), "RankInfoClose");
}

// ---- click labels and what scene buttons can call ----

TEST_F(SvScene_LobbyTest, EveryHandlerRaisesItsLabelAndCanBeBoundByName) {
    Boot();
    // The labels are fixed texts and do not always follow the method name:
    // OnClick_MainStageSelectClose raises "BackGradeSelect". Some carry the pressed number,
    // LobbyButton does not, and the two rows with an empty list raise none.
    struct Case {
        const char* method;
        std::vector<nlohmann::json> args;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"OnClick_GameStart", {}, {"GameStart"}},
        {"OnClick_GradeSelectClose", {}, {"GradeSelectClose"}},
        {"OnClick_GradeSelect", {4}, {"GradeSelect [4]"}},
        {"OnClick_LobbyClose", {}, {"LobbyClose"}},
        {"OnClick_LobbyButton", {2}, {"LobbyButton"}},
        {"OnClick_MyInfoClose", {}, {"MyInfoClose"}},
        {"OnClick_CloseComingSoon", {}, {}},
        {"OnClick_RankInfoClose", {}, {"RankInfoClose"}},
        {"OnClick_MainStage", {5}, {"MainStage [5]"}},
        {"OnClick_SubStageSelectClose", {}, {"BackStageSelect"}},
        {"OnClick_MainStageSelectClose", {}, {"BackGradeSelect"}},
        {"OnClick_Login", {}, {"Login"}},
        {"OnClick_GuestLogin", {}, {"GuestLogin"}},
        {"OnClick_LoginClose", {}, {"LoginClose"}},
        {"OnClick_SignUp", {}, {"SignUp"}},
        {"OnClick_FindIdAndPassword", {}, {"Find ID and Password"}},
        {"OnClick_SubStage", {2}, {"SubStage [2]"}},
        {"SetPopup", {true, "MyInfo"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        clicks.clear();
        ShowOnly({});
        // Looks the method up by its name, as a button in a scene does. The arguments arrive as
        // JSON values, and the popup of SetPopup is given by name. Renaming a handler breaks this
        // lookup, not the build.
        MethodBinding binding{Handle<Component>(lobby), c.method, c.args};
        EXPECT_TRUE(binding.Invoke());
        EXPECT_EQ(clicks, c.labels);
    }
}

TEST_F(SvScene_LobbyTest, NumbersOutsideTheirRangeRaiseTheClickAndChangeNothing) {
    Boot();
    // Values next to the valid ranges, which are 1 to 6 for grades and main stages and 1 to 5 for
    // sub stages. The click is still announced, with the number as pressed.
    struct Case {
        const char* label;
        std::function<void(SvScene_Lobby&)> press;
    };
    const std::vector<Case> cases = {
        {"GradeSelect [0]", [](auto& l) { l.OnClick_GradeSelect(0); }},
        {"GradeSelect [7]", [](auto& l) { l.OnClick_GradeSelect(7); }},
        {"GradeSelect [-1]", [](auto& l) { l.OnClick_GradeSelect(-1); }},
        {"MainStage [0]", [](auto& l) { l.OnClick_MainStage(0); }},
        {"MainStage [7]", [](auto& l) { l.OnClick_MainStage(7); }},
        {"SubStage [0]", [](auto& l) { l.OnClick_SubStage(0); }},
        {"SubStage [6]", [](auto& l) { l.OnClick_SubStage(6); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Valid values that no row presses, so any write by a rejected press would show.
        SvNetDataCenter::Grade = eGrade::Es4;
        SvNetDataCenter::MainStage = eMainStage::Stage2;
        SvNetDataCenter::SubStage = eSubStage::Stage3;
        ShowOnly({Popup::GradeSelect});
        clicks.clear();
        c.press(*lobby);
        EXPECT_EQ(clicks, (std::vector<std::string>{c.label}));
        EXPECT_EQ(SvNetDataCenter::Grade, eGrade::Es4);
        EXPECT_EQ(SvNetDataCenter::MainStage, eMainStage::Stage2);
        EXPECT_EQ(SvNetDataCenter::SubStage, eSubStage::Stage3);
        EXPECT_EQ(Shown(), (std::set<Popup>{Popup::GradeSelect}));
    }
    // Six frames, one more than the sub stage test needs to reach the match. A fade started by a
    // rejected number would have run out by now.
    backend.RunSeconds(1.5f);
    EXPECT_EQ(KScene::Current(), lobby) << "no match was started";
    EXPECT_FALSE(fade->GetNode().ActiveSelf());
}

TEST_F(SvScene_LobbyTest, PressesMadeWhileTheNextPopupIsShownAreIgnored) {
    Boot();
    // A second press can arrive when the first has already opened the next popup. Each row shows
    // such a later popup, presses the earlier button, and expects the label but no change to the
    // data.
    struct Case {
        const char* what;
        Popup shown;
        std::function<void(SvScene_Lobby&)> press;
        const char* label;
    };
    const std::vector<Case> cases = {
        {"grade", Popup::MainStageSelect, [](auto& l) { l.OnClick_GradeSelect(5); }, "GradeSelect [5]"},
        {"main stage", Popup::SubStageSelect, [](auto& l) { l.OnClick_MainStage(6); }, "MainStage [6]"},
        {"guest", Popup::GradeSelect, [](auto& l) { l.OnClick_GuestLogin(); }, "GuestLogin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new catalogue for each row, with one of its entries noted right after. An accepted
        // guest login would replace that entry, as the guest login test shows.
        SvNetDataCenter::InitDatas();
        auto record = SvNetDataCenter::StageInfos[0][0][0];
        // Differs from what the rows press: grade 5 and main stage 6 would both be visible here if
        // taken over.
        SvNetDataCenter::Grade = eGrade::Es2;
        SvNetDataCenter::MainStage = eMainStage::Stage1;
        SvNetDataCenter::User->UserID = "pupil";
        ShowOnly({c.shown});
        clicks.clear();
        c.press(*lobby);
        EXPECT_EQ(clicks, (std::vector<std::string>{c.label}));
        EXPECT_EQ(SvNetDataCenter::Grade, eGrade::Es2);
        EXPECT_EQ(SvNetDataCenter::MainStage, eMainStage::Stage1);
        EXPECT_EQ(SvNetDataCenter::User->UserID, "pupil");
        EXPECT_FALSE(lobby->LoginInfo.IsGuest);
        EXPECT_EQ(SvNetDataCenter::StageInfos[0][0][0], record) << "the catalogue was not rebuilt";
        EXPECT_EQ(Shown(), (std::set<Popup>{c.shown}));
    }
}

// ---- grade, main stage, sub stage ----

TEST_F(SvScene_LobbyTest, AGradeOpensTheStageLobbyOrThePresetMainStagesSubStages) {
    Boot();
    // Grade index 2, main stage index 1: two locked sub stages, stars 3, 2, 0, 1, 0.
    Stage(2, 1, 0).StarCount = 3;
    // Stars and a lock on the same sub stage: the expected {false, 2} says that a lock disables
    // the button but does not hide the stars earned.
    Stage(2, 1, 1).StarCount = 2;
    Stage(2, 1, 1).IsLock = true;
    Stage(2, 1, 3).StarCount = 1;
    Stage(2, 1, 4).IsLock = true;
    const std::array<Shows, 5> filled = {{{true, 3}, {false, 2}, {true, 0}, {true, 1}, {false, 0}}};

    // Both rows press grade 3. Without a preset main stage the sub stage buttons have to stay as
    // they were; with main stage 2 preset they have to show the records entered above.
    struct Case {
        const char* what;
        eMainStage preset;
        std::set<Popup> after;
        bool subStagesFilled;
    };
    const std::vector<Case> cases = {
        {"no preset main stage", eMainStage::None, {Popup::Lobby}, false},
        {"main stage 2 preset", eMainStage::Stage2, {Popup::SubStageSelect}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the buttons into a known state before each row. The row that fills nothing expects
        // {true, 0}, and ShownBy would complain about images that have no star sprite yet.
        for (SvSubStageInfo* sub : subInfos) {
            sub->Button->interactable = true;
            for (auto& star : sub->StarImages)
                star->sprite = starOff;
        }
        // A grade other than the pressed one, so that the change to Es3 can be seen.
        SvNetDataCenter::Grade = eGrade::Es1;
        SvNetDataCenter::MainStage = c.preset;
        ShowOnly({Popup::GradeSelect});
        clicks.clear();
        lobby->OnClick_GradeSelect(3);
        EXPECT_EQ(clicks, (std::vector<std::string>{"GradeSelect [3]"}));
        EXPECT_EQ(SvNetDataCenter::Grade, eGrade::Es3);
        EXPECT_EQ(SvNetDataCenter::MainStage, c.preset);
        EXPECT_EQ(Shown(), c.after);
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(ShownBy(subInfos[static_cast<std::size_t>(k)]),
                      c.subStagesFilled ? filled[static_cast<std::size_t>(k)] : (Shows{true, 0}));
        }
    }
}

TEST_F(SvScene_LobbyTest, TheMainStageButtonsShowTheStarsAndLocksOfTheirSubStages) {
    Boot();
    // Stars of the five sub stages and the stars their main stage must show. Totals of 1, 4 and 6
    // all give one star, 10 gives two, the full 15 give three, and none give none. One earned star
    // is thus already enough to light the first.
    struct Case {
        std::array<int, 5> stars;
        int shown;
    };
    // One row of the table per main stage of grade index 4.
    const std::array<Case, 6> cases = {{
        {{3, 3, 3, 3, 3}, 3},
        {{1, 0, 0, 0, 0}, 1},
        {{2, 2, 0, 0, 0}, 1},
        {{3, 3, 0, 0, 0}, 1},
        {{3, 3, 3, 1, 0}, 2},
        {{0, 0, 0, 0, 0}, 0},
    }};
    for (int m = 0; m < 6; ++m)
        for (int s = 0; s < 5; ++s)
            Stage(4, m, s).StarCount = cases[static_cast<std::size_t>(m)].stars[static_cast<std::size_t>(s)];
    // Main stage index 2 has 4 stars in total, so its button is expected to be disabled and still
    // show one star.
    Stage(4, 2, 3).IsLock = true; // one locked sub stage locks its main stage
    Stage(3, 0, 0).IsLock = true; // another grade's lock counts for nothing here
    // Es5 stands for grade index 4, the one filled above.
    SvNetDataCenter::Grade = eGrade::Es5;

    // Opening the main stages is what fills their buttons, so the records have to be in place
    // before this press.
    lobby->OnClick_LobbyButton(1);
    EXPECT_EQ(Shown(), (std::set<Popup>{Popup::MainStageSelect}));
    for (int m = 0; m < 6; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(ShownBy(mainInfos[static_cast<std::size_t>(m)]),
                  (Shows{m != 2, cases[static_cast<std::size_t>(m)].shown}));
    }
}

TEST_F(SvScene_LobbyTest, AMainStageFillsTheSubStageButtonsOfTheCurrentGrade) {
    Boot();
    // Grade Es6 and main stage 4 are the indices 5 and 3. The sub stages at index 2 and 4 differ
    // from the rest, so a shift by one place would show.
    Stage(5, 3, 2).StarCount = 2;
    Stage(5, 3, 4).IsLock = true;
    Stage(0, 3, 2).StarCount = 3; // another grade
    SvNetDataCenter::Grade = eGrade::Es6;
    ShowOnly({Popup::MainStageSelect});
    lobby->OnClick_MainStage(4);

    EXPECT_EQ(SvNetDataCenter::MainStage, eMainStage::Stage4);
    EXPECT_EQ(Shown(), (std::set<Popup>{Popup::SubStageSelect}));
    const std::array<Shows, 5> expected = {{{true, 0}, {true, 0}, {true, 2}, {true, 0}, {false, 0}}};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ShownBy(subInfos[static_cast<std::size_t>(k)]), expected[static_cast<std::size_t>(k)]);
    }
}

TEST_F(SvScene_LobbyTest, AGradeOutsideTheCatalogueFillsNothingAndDoesNotCrash) {
    Boot();
    // The server may name a grade the catalogue does not have.
    SvNetDataCenter::Grade = static_cast<eGrade>(9);
    // Disabled beforehand, so the expected {true, 0} proves that the press wrote to the buttons:
    // with no records to show, they fall back to unlocked and without stars.
    for (SvMainStageInfo* main : mainInfos)
        main->Button->interactable = false;
    lobby->OnClick_LobbyButton(1);
    for (SvMainStageInfo* main : mainInfos)
        EXPECT_EQ(ShownBy(main), (Shows{true, 0}));
    // Takes the way back to the main stages with the unknown grade as well, then enters a main
    // stage, whose sub stages have no records either.
    lobby->OnClick_SubStageSelectClose();
    lobby->OnClick_MainStage(2);
    EXPECT_EQ(Shown(), (std::set<Popup>{Popup::SubStageSelect}));
}

TEST_F(SvScene_LobbyTest, ASubStageFadesOutThenChangesToTheMatch) {
    Boot();
    SvNetDataCenter::Grade = eGrade::Es3;
    SvNetDataCenter::MainStage = eMainStage::Stage2;
    ShowOnly({Popup::SubStageSelect});
    // Switched on by hand, so the check after the change shows that leaving the lobby turned it
    // off.
    blur->GetNode().SetActive(true);
    lobby->OnClick_SubStage(4);

    EXPECT_EQ(SvNetDataCenter::SubStage, eSubStage::Stage4);
    EXPECT_TRUE(fade->GetNode().ActiveSelf());
    EXPECT_EQ(Shown(), (std::set<Popup>{Popup::SubStageSelect})) << "the popups stay during the fade";
    // After three of the quarter-second frames the screen must not be fully dark and the lobby
    // must still be the current scene.
    backend.StepFrames(3); // 0.75 s
    EXPECT_EQ(KScene::Current(), lobby);
    EXPECT_LT(fade->Alpha(), 1.0f);

    // 1.25 s in all. The test does not fix the exact frame of the change, only that it falls in
    // the fourth or fifth.
    backend.StepFrames(2);
    EXPECT_EQ(KScene::Current(), match);
    EXPECT_TRUE(match->GetNode().ActiveSelf());
    EXPECT_FALSE(lobby->GetNode().ActiveSelf());
    EXPECT_FLOAT_EQ(fade->Alpha(), 1.0f);
    // The lobby's disable step.
    EXPECT_FALSE(postLobby->ActiveSelf());
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(blur->GetNode().ActiveSelf());
    // The choice outlives the lobby's disable step, and the match finds its stage through it: Es3,
    // Stage2 and Stage4 give the indices 2, 1 and 3.
    EXPECT_EQ(SvNetDataCenter::GetCurrentStageInfo(), SvNetDataCenter::StageInfos[2][1][3]);
}

TEST_F(SvScene_LobbyTest, ComingBackFromTheMatchFadesTheScreenIn) {
    Boot();
    lobby->OnClick_SubStage(1);
    // Five frames, enough for the fade and the change. The image stays on and dark afterwards,
    // which is the state the fade-in starts from.
    backend.RunSeconds(1.25f);
    ASSERT_EQ(KScene::Current(), match);
    ASSERT_TRUE(fade->GetNode().ActiveSelf());

    // Goes back by scene name. The lobby is current at once, before any frame, and the fade-in
    // runs on top of it.
    sceneManager->ChangeScene("SvScene_Lobby");
    EXPECT_EQ(KScene::Current(), lobby);
    EXPECT_TRUE(postLobby->ActiveSelf());
    EXPECT_TRUE(Shown().empty());
    // Half a second in, the image is still partly visible. After 1.25 s it has to be fully
    // transparent and its node switched off.
    backend.StepFrames(2);
    EXPECT_TRUE(fade->GetNode().ActiveSelf());
    EXPECT_GT(fade->Alpha(), 0.0f);
    backend.StepFrames(3);
    EXPECT_FALSE(fade->GetNode().ActiveSelf());
    EXPECT_FLOAT_EQ(fade->Alpha(), 0.0f);
}

TEST_F(SvScene_LobbyTest, ASubStageWithoutAMatchSceneToChangeToIsLogged) {
    Boot();
    // The match is taken out of the scene manager, while the root still holds its handle to it.
    sceneManager->RemoveScene(match);
    backend.Step();
    // Created after the removal, so the single expected error can only come from the sub stage
    // press and what follows it.
    LogCapture log;
    lobby->OnClick_SubStage(1);
    backend.RunSeconds(1.5f);
    EXPECT_EQ(KScene::Current(), lobby);
    EXPECT_EQ(log.Count(LogLevel::Error, "NULL scene"), 1);
}

// ---- login popup ----

TEST_F(SvScene_LobbyTest, TheLocalLoginFillsTheUserAndPicksAGradeFromThreeToFive) {
    Boot();
    std::set<int> grades;
    // The grade is random, but fixed seeds make each draw repeatable. Every draw must lie between
    // 3 and 5, and over 40 seeds each of the three must turn up, so a range that is too narrow
    // fails as well.
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        engine.Random().SetSeed(seed);
        idField->SetText("pupil" + std::to_string(seed));
        // Latin and Hangul mixed, to check that the text reaches the user record unchanged.
        passwordField->SetText("pw한글");
        ShowOnly({Popup::Login});
        lobby->OnClick_Login();
        const SvNetData_User& user = *SvNetDataCenter::User;
        EXPECT_EQ(user.UserID, "pupil" + std::to_string(seed));
        EXPECT_EQ(user.Password, "pw한글");
        EXPECT_EQ(user.SchoolName, "00초등학교");
        EXPECT_GE(user.Grade, 3);
        EXPECT_LE(user.Grade, 5);
        // The grade is kept in two places, the user record and the current choice, and both have
        // to agree.
        EXPECT_EQ(static_cast<int>(SvNetDataCenter::Grade), user.Grade);
        EXPECT_EQ(Shown(), (std::set<Popup>{Popup::Login}));
        grades.insert(user.Grade);
    }
    EXPECT_EQ(grades, (std::set<int>{3, 4, 5}));
    // The wait that follows ends on its own; nothing changes meanwhile or after.
    backend.RunSeconds(1.0f);
    EXPECT_EQ(Shown(), (std::set<Popup>{Popup::Login}));
    EXPECT_EQ(KScene::Current(), lobby);
}

TEST_F(SvScene_LobbyTest, TheGuestLoginRebuildsTheCatalogue) {
    Boot();
    // Marks one record. A rebuilt catalogue has a new record in its place, without stars and
    // unlocked.
    Stage(3, 2, 1).StarCount = 2;
    Stage(3, 2, 1).IsLock = true;
    auto old = SvNetDataCenter::StageInfos[3][2][1];
    // A leftover password, which the guest login has to clear.
    SvNetDataCenter::User->Password = "secret";
    lobby->OnClick_GuestLogin();

    EXPECT_TRUE(lobby->LoginInfo.IsGuest);
    EXPECT_EQ(SvNetDataCenter::User->UserID, "Guest");
    EXPECT_EQ(SvNetDataCenter::User->Password, "");
    EXPECT_NE(SvNetDataCenter::StageInfos[3][2][1], old);
    EXPECT_FALSE(Stage(3, 2, 1).IsLock);
    EXPECT_EQ(Stage(3, 2, 1).StarCount, 0);
}

TEST_F(SvScene_LobbyTest, ClosingTheLoginPopupResetsItAndTurnsTheBlurOff) {
    // The same reset as on enabling, reached through the close button, plus the blur. Every value
    // is first moved away from its reset state, so each check can fail.
    Boot();
    lobby->LoginInfo.IsGuest = true;
    idField->SetText("pupil");
    passwordField->SetText("pw");
    passwordField->SetContentType(InputField::ContentType::Standard);
    blur->GetNode().SetActive(true);
    lobby->OnClick_LoginClose();

    EXPECT_FALSE(lobby->LoginInfo.IsGuest);
    EXPECT_EQ(idField->GetText(), "");
    EXPECT_EQ(passwordField->GetText(), "");
    EXPECT_EQ(passwordField->contentType, InputField::ContentType::Password);
    EXPECT_FALSE(blur->GetNode().ActiveSelf());
}

// ---- game start and finish ----

TEST_F(SvScene_LobbyTest, GameStartAsksForTheUserInformationOnlyBeforeTheFirstLogin) {
    Boot();
    // The address is static and would otherwise stay changed for later tests.
    const std::string savedServer = NetworkManager::serverUrl;
    struct Case {
        bool isLogin;
        std::vector<std::string> seen;
    };
    const std::vector<Case> cases = {
        {false, {"request game/userInfo", "GameStart"}},
        {true, {"GameStart"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isLogin);
        NetworkManager::ResetState();
        NetworkManager::SetServerUrl("http://127.0.0.1:9"); // nothing answers there
        // Requests go into the same list as the click labels. The expected order, the request
        // before "GameStart", can therefore be compared directly.
        NetworkManager::OnRequestSent = [this](const std::string& path) {
            clicks.push_back("request " + path);
        };
        // Set after ResetState, so the reset cannot overwrite the value of the row.
        NetworkManager::isLogin = c.isLogin;
        ShowOnly({Popup::Login});
        clicks.clear();
        lobby->OnClick_GameStart();
        EXPECT_EQ(clicks, c.seen);
        EXPECT_EQ(Shown(), (std::set<Popup>{Popup::GradeSelect})) << "opened at the press, before any reply";
    }
    // The checks in the loop are EXPECT and do not leave the test, so a failing row still gets
    // here and the address is restored.
    NetworkManager::ResetState();
    NetworkManager::SetServerUrl(savedServer);
}

TEST_F(SvScene_LobbyTest, TheGameFinishButtonQuitsTheApplication) {
    Boot();
    // Checked before the press, so the request seen afterwards comes from the button. Quitting is
    // only recorded by the engine here; the test program goes on.
    EXPECT_FALSE(engine.QuitRequested());
    lobby->OnClick_GameFinish();
    EXPECT_EQ(clicks, (std::vector<std::string>{"GameFinish"}));
    EXPECT_TRUE(engine.QuitRequested());
}

} // namespace
} // namespace Kavro::Sorvane::Tests
