// A whole visit, played as a pupil plays it: the shipped application scene on the headless
// backend, talking to the reference game server on 127.0.0.1. Every step goes through the
// screen: taps on buttons and blocks, typing into the login fields. Along the way it checks what
// the pupil would see and hear and what the server records.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SvBase.h"
#include "app/SvQuitConfirm.h"
#include "app/SvRoot.h"
#include "app/SvSoundSettings.h"
#include "data/SvDataInfoManager.h"
#include "data/SvDataInfo_Quiz.h"
#include "data/SvNetDataCenter.h"
#include "framework/data/KDataInfoManager.h"
#include "framework/presentation/KScene.h"
#include "framework/presentation/KSoundManager.h"
#include "framework/presentation/KWindowManager.h"
#include "lobby/LogInPanel.h"
#include "lobby/SvScene_Lobby.h"
#include "match/SvPopup_Result.h"
#include "match/SvScene_MainGame.h"
#include "match/board/SvLevel.h"
#include "match/quiz/SvQuiz.h"
#include "match/talk/SvAbnormalManager.h"
#include "match/talk/SvTalkManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/RecordingAudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/RenderSystem.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneFile.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "server/NetworkManager.h"
#include "server/ProgressOutbox.h"
#include "tests/support/DeviceStoreFolder.h"
#include "tests/support/GameAssets.h"
#include "tests/support/ServeProcess.h"
#include "tools/sorvane-game-server/game/GameServer.h"

namespace Kavro::Sorvane::Tests {
namespace {

using Kavro::Tests::ScreenMiddle;

constexpr const char* kPupilId = "pupil07";
// Spaces and signs, so the form encoding is exercised too.
constexpr const char* kPupilPassword = "새솔 2026 & more!";

class PupilVisitScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(Kavro::Tests::BuiltQuizData()))
            << "build the sorvane_quiz_data target (the default build does)";
        {
            SorvaneServer::GameServer store(db);
            SorvaneServer::NewAccount pupil;
            pupil.loginId = kPupilId;
            pupil.password = kPupilPassword;
            pupil.name = "김하늘";
            pupil.grade = 3;
            userNo = store.AddAccount(pupil);
        }
        server = std::make_unique<SorvaneTests::ServeProcess>(
            SORVANE_GAME_SERVER_EXE, std::vector<std::string>{"--port", "0", "--db", db}, serverLog);
        ASSERT_TRUE(server->Running()) << server->FirstLine() << SorvaneTests::ReadFile(serverLog);

        NetworkManager::ResetState();
        savedServerUrl = NetworkManager::serverUrl;
        NetworkManager::SetServerUrl(server->Url());
        NetworkManager::OnRequestSent = [this](const std::string& path) { sent.push_back(path); };

        Resources::SetRoots({Kavro::Tests::BuildAssets(), Kavro::Tests::SourceAssets()});
        KDataInfoManager::ResetInstance();
        HeadlessBackend::InstallSystems(engine);
        audio = dynamic_cast<RecordingAudioDevice*>(AudioSystem::Of(engine)->Device());
        log = std::make_unique<LogCapture>();
    }

    void TearDown() override {
        // The engine quitting would post "game/over" for the logged-in pupil.
        NetworkManager::ResetState();
        NetworkManager::OnRequestSent = nullptr;
        NetworkManager::SetServerUrl(savedServerUrl);
        KDataInfoManager::ResetInstance();
        SvNetDataCenter::ResetStageInfo();
        Resources::WaitForPendingReads();
        Resources::SetRoots({});
    }

    // Steps frames until `done` holds (at most `maxFrames`); while a request is out, waits a
    // little for its reply between frames instead of racing through them.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        for (int frame = 0; frame < maxFrames; ++frame) {
            if (done()) return true;
            // Templates and sprites read on the loader's thread finish before the next frame, so
            // frame counts do not depend on how busy the machine is.
            Resources::WaitForPendingReads();
            backend.Step();
            if (NetworkManager::PendingRequests() > 0)
                NetworkManager::WaitForIdle(std::chrono::milliseconds(10));
        }
        return done();
    }
    void RunSeconds(float seconds) { backend.RunSeconds(seconds); }

    // The button whose scene binding calls `method` (with `arg`, when given) on a shown node.
    Button* BoundButton(const std::string& method, std::optional<int> arg = std::nullopt) {
        for (Button* button : engine.FindObjectsOfType<Button>())
            for (const MethodBinding& binding : button->onClick)
                if (binding.method == method &&
                    (!arg || (binding.args.size() == 1 && binding.args[0] == *arg)))
                    return button;
        return nullptr;
    }
    void TapNode(const Node& node) { Kavro::Tests::Tap(backend, engine, ScreenMiddle(node)); }
    // Taps the shown button bound to `method`; fails the test when there is none.
    void TapButton(const std::string& method, std::optional<int> arg = std::nullopt) {
        Button* button = BoundButton(method, arg);
        ASSERT_NE(button, nullptr) << "no shown button calls " << method;
        TapNode(button->GetNode());
    }
    void Type(InputField& field, const std::string& text) {
        TapNode(field.GetNode());
        InputEvent typed{InputEvent::Type::TextInput};
        typed.text = text;
        Input::Of(engine)->Push(typed);
        backend.Step();
    }

    SvScene_MainGame* Match() const { return SvScene_MainGame::FromRoot(); }
    SvLevel* Board() const { return Match() ? Match()->Level.Get() : nullptr; }
    SvQuiz* QuizBoard() const { return Match() ? Match()->Quiz.Get() : nullptr; }

    // The size of `block`'s group (0 for a lone block).
    int GroupSize(SvBlock* block) const {
        std::vector<SvBlock*> group;
        Board()->FindNeighborBlocks(block, group);
        return static_cast<int>(group.size());
    }
    // A fruit whose group pops (`pops`) or is refused (`!pops`), or none.
    SvBlock* FindFruit(bool pops) const {
        for (SvBlock* block : Board()->Blocks())
            if (block && block->IsFruitBlock() &&
                (GroupSize(block) >= Board()->MinDestroyBlockCount()) == pops)
                return block;
        return nullptr;
    }
    void TapBlock(SvBlock* block) {
        Camera* camera = SvRoot::Instance()->EngineCamera.Get();
        Vector3 screen = camera->WorldToScreenPoint(block->GetTransform().Position());
        Kavro::Tests::Tap(backend, engine, {screen.x, screen.y});
    }
    // Waits until the board takes taps again (falls done, no popup, no quiz, no talk).
    bool WaitForBoard() {
        return RunUntil([&] { return Match()->canPicking() && !QuizBoard()->Active(); }, 1200) &&
               (RunSeconds(0.5f), Match()->canPicking());
    }
    // Pops groups until the combo reaches `combo`.
    void PopUntilCombo(int combo) {
        while (Match()->GetCombo() < combo) {
            ASSERT_TRUE(WaitForBoard());
            SvBlock* block = FindFruit(true);
            ASSERT_NE(block, nullptr) << "the board has a move (it is rebuilt when it has none)";
            int before = Match()->StageInfo.Score;
            TapBlock(block);
            EXPECT_GT(Match()->StageInfo.Score, before) << "a group of " << GroupSize(block) << " popped";
        }
    }
    // Waits for the quiz board to take an answer, then taps the right or a wrong one.
    void AnswerQuiz(bool right) {
        SvQuiz* quiz = QuizBoard();
        ASSERT_TRUE(RunUntil([&] { return quiz->IsSelect() && !quiz->UseScroll(); }, 600));
        ASSERT_NE(quiz->QuizData(), nullptr);
        int answer = quiz->AnswerIdx();
        bool pick = quiz->QuizData()->QuizType == eQuizType::PICK;
        if (!right) answer = answer == 1 ? 2 : 1;
        const Node& target = pick ? quiz->Setting.AnswerType1Texts[answer - 1]->GetNode()
                                  : quiz->Setting.AnswerType2Images[answer - 1]->GetNode();
        TapNode(target);
    }
    // What the screen shows now, kept for people to look at (build/scenario-screens/).
    void Snapshot(const std::string& name) {
        const std::filesystem::path dir = Kavro::Tests::BuildAssets().parent_path() / "scenario-screens";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(backend.Rasterize((dir / (name + ".png")).string(), 960, 540)) << name;
    }
    // The framework's message box is on screen.
    static bool BoxShown() {
        KWindowManager* windows = KWindowManager::Existing();
        return windows && windows->MessageBox() && windows->MessageBox()->GetNode().ActiveInHierarchy();
    }
    int Sent(const std::string& path) const {
        return static_cast<int>(std::count(sent.begin(), sent.end(), path));
    }
    int Plays(const std::string& clip) const {
        int n = 0;
        for (const auto& e : audio->EventsOf(RecordingAudioDevice::EventKind::Play))
            n += e.clipPath.find(clip) != std::string::npos;
        return n;
    }

    SorvaneTests::TempFolder folder{"sorvane-visit"};
    SorvaneTests::DeviceStoreFolder device;
    const std::string db = folder.File("game.db");
    const std::string serverLog = folder.File("server.log");
    std::int64_t userNo = 0;
    std::unique_ptr<SorvaneTests::ServeProcess> server;
    std::string savedServerUrl;
    std::vector<std::string> sent;

    Engine engine;
    HeadlessBackend backend{engine};
    RecordingAudioDevice* audio = nullptr;
    std::unique_ptr<LogCapture> log;
};

TEST_F(PupilVisitScenarioTest, LoginStageChoiceMatchQuizzesCharacterResultAndBackToTheLobby) {
    ASSERT_FALSE(SceneFile::Load(engine, "Scenes/Application").empty());
    ASSERT_TRUE(
        RunUntil([] { return SvScene_Lobby::Instance() && KScene::Current() == SvScene_Lobby::Instance(); }));
    SvScene_Lobby* lobby = SvScene_Lobby::Instance();
    RunSeconds(1.2f); // the lobby fades in
    EXPECT_GT(Plays("18. InGame"), 0) << "the lobby music plays";

    // The login screen: a wrong password first, then the right one.
    auto panels = engine.FindObjectsOfType<LogInPanel>();
    ASSERT_EQ(panels.size(), 1u);
    LogInPanel* login = panels[0];
    ASSERT_TRUE(login->GetNode().ActiveInHierarchy());
    Type(*login->idInput.Get(), kPupilId);
    Type(*login->passwordInput.Get(), "틀린 비밀번호");
    TapNode(login->loginButton->GetNode());
    ASSERT_TRUE(RunUntil([&] { return login->errorObject->ActiveInHierarchy(); }));
    EXPECT_EQ(login->errorText->text, "아이디 또는 비밀번호가 올바르지 않습니다.");
    login->passwordInput->SetText("");
    // Half the password, a look at it through the eye button, the rest typed straight on: the
    // field keeps the keyboard while the eye is pressed.
    const std::string password = kPupilPassword;
    Type(*login->passwordInput.Get(), password.substr(0, 6));
    TapNode(login->viewPassword->GetNode());
    EXPECT_EQ(login->passwordInput->contentType, InputField::ContentType::Standard);
    EXPECT_TRUE(login->passwordInput->IsFocused());
    InputEvent rest{InputEvent::Type::TextInput};
    rest.text = password.substr(6);
    Input::Of(engine)->Push(rest);
    backend.Step();
    EXPECT_EQ(login->passwordInput->GetText(), password) << "no letter typed after the eye is lost";
    Snapshot("login-password-shown");
    TapNode(login->viewPassword->GetNode());
    EXPECT_EQ(login->passwordInput->contentType, InputField::ContentType::Password);
    TapNode(login->loginButton->GetNode());
    ASSERT_TRUE(RunUntil([&] { return !login->GetNode().ActiveInHierarchy(); }));
    EXPECT_FALSE(NetworkManager::uuid.empty());

    // The sound button opens the sound panel; a volume step goes round and back.
    TapButton("OnClick_Open");
    Snapshot("sound-panel");
    KSoundManager* sound = KSoundManager::Instance();
    ASSERT_NE(sound, nullptr);
    TapButton("OnClick_Volume");
    EXPECT_FLOAT_EQ(sound->_volume(), SvSoundSettings::StepVolumes[0]);
    TapButton("OnClick_Volume");
    TapButton("OnClick_Volume");
    EXPECT_FLOAT_EQ(sound->_volume(), 1.0f);
    TapButton("OnClick_Close");

    // Game start: the user information arrives, the grade popup is open meanwhile.
    TapButton("OnClick_GameStart");
    EXPECT_TRUE(lobby->Setting.IsShown(SvScene_Lobby::ePopupType::GradeSelect));
    ASSERT_TRUE(RunUntil([] { return NetworkManager::isLogin; }));
    EXPECT_EQ(NetworkManager::userNo, std::to_string(userNo));
    EXPECT_FALSE(NetworkManager::isGuestLogin);
    ASSERT_TRUE(RunUntil([&] { return Sent("game/over") >= 1; })) << "the heartbeat starts at once";

    // Grade 3, the stage lobby, main stage 1, sub stage 1.
    TapButton("OnClick_GradeSelect", 3);
    EXPECT_EQ(SvNetDataCenter::Grade, eGrade::Es3);
    EXPECT_TRUE(lobby->Setting.IsShown(SvScene_Lobby::ePopupType::Lobby));
    TapButton("OnClick_LobbyButton", 1);
    EXPECT_TRUE(lobby->Setting.IsShown(SvScene_Lobby::ePopupType::MainStageSelect));
    TapButton("OnClick_MainStage", 1);
    EXPECT_EQ(SvNetDataCenter::MainStage, eMainStage::Stage1);
    EXPECT_TRUE(lobby->Setting.IsShown(SvScene_Lobby::ePopupType::SubStageSelect));
    int clicksBefore = Plays(SvBase::ButtonSound1);
    TapButton("OnClick_SubStage", 1);
    EXPECT_GT(Plays(SvBase::ButtonSound1), clicksBefore) << "every button clicks";
    EXPECT_EQ(SvNetDataCenter::SubStage, eSubStage::Stage1);

    // The match opens after the fade: the start popup holds the time.
    ASSERT_TRUE(RunUntil([&] { return Match() && KScene::Current() == Match(); }, 200));
    SvScene_MainGame* match = Match();
    RunSeconds(1.2f);
    EXPECT_GT(Plays("18. Lobby"), 0) << "the match music plays";
    ASSERT_TRUE(match->Setting.Popup_Start->ActiveInHierarchy());
    EXPECT_NE(match->Setting.PopupStart_Text->text.find("<color=blue>2개</color>"), std::string::npos)
        << "the rule names the group size: " << match->Setting.PopupStart_Text->text;
    EXPECT_FLOAT_EQ(match->StageInfo.Time, 180);
    ASSERT_FALSE(QuizBoard()->TempQuizDatas().empty()) << "the quiz table's grade 3, stage 1 questions";
    TapButton("OnClick_OK");
    ASSERT_TRUE(match->IsGameStart());

    // The pause popup has the sound button too; continuing gives the time back.
    RunSeconds(0.5f);
    TapButton("OnClick_Pause");
    EXPECT_FLOAT_EQ(SvScene_MainGame::TimeScale, 0);
    RunSeconds(0.3f);
    Snapshot("pause");
    TapButton("OnClick_Open");
    Snapshot("pause-sound-panel");
    TapButton("OnClick_Close");
    TapButton("OnClick_Continue", 2);
    EXPECT_FLOAT_EQ(SvScene_MainGame::TimeScale, 1);

    // Two pops, then a refused tap: the combo starts over, its best stays.
    PopUntilCombo(2);
    // The second pop's combo text stands on the window manager's PostCanvas and is drawn.
    KWindowManager* windows = KWindowManager::Existing();
    ASSERT_TRUE(windows && windows->GetPostCanvas());
    ASSERT_TRUE(match->Setting.ComboRoot);
    EXPECT_TRUE(match->Setting.ComboRoot->IsChildOf(&windows->GetPostCanvas()->GetNode()));
    EXPECT_EQ(match->Setting.ComboRoot->ChildCount(), 1u);
    bool comboDrawn = false;
    for (const DrawCommand& command : RenderSystem::Of(engine)->Frame().commands)
        comboDrawn |= command.kind == DrawCommand::Kind::Text && command.text == "2 콤보";
    EXPECT_TRUE(comboDrawn);
    ASSERT_TRUE(WaitForBoard());
    SvBlock* lone = FindFruit(false);
    ASSERT_NE(lone, nullptr);
    int score = match->StageInfo.Score;
    TapBlock(lone);
    EXPECT_EQ(match->StageInfo.Combo, 0);
    EXPECT_EQ(match->StageInfo.MaxCombo, 2);
    EXPECT_EQ(match->StageInfo.Score, score);
    EXPECT_GT(Plays(SvBase::CantDestroyBlockSound1), 0);

    // Five pops in a row open a quiz; a right answer sends a character with its bonus.
    PopUntilCombo(5);
    ASSERT_TRUE(RunUntil([&] { return QuizBoard()->Active(); }, 10));
    ASSERT_TRUE(RunUntil([&] { return QuizBoard()->IsSelect() && !QuizBoard()->UseScroll(); }, 600));
    Snapshot("quiz");
    AnswerQuiz(true);
    EXPECT_EQ(match->StageInfo.CorrectAnswer, 1);
    SvTalkManager* talk = SvTalkManager::Instance();
    ASSERT_TRUE(RunUntil([&] { return talk->IsTalkShown(); }, 300)) << "a character comes on stage";
    EXPECT_FLOAT_EQ(SvScene_MainGame::TimeScale, 0) << "the match stands still while it talks";
    float timeDuringTalk = match->StageInfo.Time;
    SvAbnormalManager* abnormals = SvAbnormalManager::Instance();
    // The frame fades while the character walks off; its bonus comes when it has left.
    ASSERT_TRUE(RunUntil([&] { return !abnormals->ActiveAbnormals().empty(); }, 600))
        << "the character handed over its bonus";
    EXPECT_FALSE(talk->IsTalkShown());
    EXPECT_NEAR(match->StageInfo.Time, timeDuringTalk, 0.5f) << "time ran again only once the frame was gone";
    const SvAbnormal& bonus = **abnormals->ActiveAbnormals().begin();
    switch (bonus.abnormalType) {
    case eAbnormalType::Score:
        EXPECT_FLOAT_EQ(match->StageInfo.ScoreRate, bonus.Param[0]);
        break;
    case eAbnormalType::Timer:
        EXPECT_FLOAT_EQ(SvScene_MainGame::TimerTimeScale, 0);
        break;
    case eAbnormalType::Bomb: {
        auto blocks = Board()->Blocks();
        EXPECT_TRUE(
            std::any_of(blocks.begin(), blocks.end(), [](SvBlock* b) { return b && b->IsBombBlock(); }));
        break;
    }
    default:
        ADD_FAILURE() << "a character without a bonus";
    }

    // Five more pops open the next quiz, answered wrong: the right choice is framed meanwhile.
    PopUntilCombo(10);
    ASSERT_TRUE(RunUntil([&] { return QuizBoard()->Active(); }, 10));
    AnswerQuiz(false);
    EXPECT_EQ(match->StageInfo.Wrong, 1);
    {
        SvQuiz* quiz = QuizBoard();
        ASSERT_NE(quiz->RightChoiceMark.Get(), nullptr);
        RunSeconds(0.5f);
        EXPECT_TRUE(quiz->RightChoiceMark->GetNode().ActiveInHierarchy());
        Snapshot("quiz-wrong-answer");
    }
    ASSERT_TRUE(RunUntil([&] { return !QuizBoard()->Active(); }, 600));

    // The rest of the 180 seconds, in longer frames.
    backend.SetFrameSeconds(0.1f);
    SvPopup_Result* result = match->Setting.Popup_Result.Get();
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(RunUntil([&] { return result->GetNode().ActiveInHierarchy(); }, 2500));
    backend.SetFrameSeconds(1.0f / 60);
    EXPECT_EQ(match->StageInfo.Time, 0);
    EXPECT_EQ(result->ScoreTexts[0]->text, std::to_string(match->StageInfo.Score));
    EXPECT_EQ(result->CorrectAnswerTexts[0]->text, "1");
    EXPECT_EQ(result->WrongTexts[0]->text, "1");

    // The cleared stage reaches the server, 1-based.
    ASSERT_TRUE(
        RunUntil([&] { return Sent("game/prog/save") == 1 && NetworkManager::PendingRequests() == 0; }));
    {
        SorvaneServer::GameServer store(db);
        auto progress = store.ListProgress(userNo);
        ASSERT_EQ(progress.size(), 1u);
        EXPECT_EQ(progress[0].grade, 3);
        EXPECT_EQ(progress[0].stageNum, 1);
        EXPECT_EQ(progress[0].level, 1);
    }

    // Back to the lobby, then the game-finish button ends the visit.
    TapButton("OnClick_Exit");
    ASSERT_TRUE(RunUntil([&] { return KScene::Current() == lobby; }, 200));
    RunSeconds(2.2f);
    EXPECT_TRUE(lobby->Setting.PostLobby->ActiveInHierarchy());
    int overs = Sent("game/over");
    TapButton("OnClick_GameFinish");
    // The game asks first; 아니요 keeps it, 예 ends it.
    ASSERT_TRUE(RunUntil([] { return SvQuitConfirm::IsAsking() && BoxShown(); }, 60));
    EXPECT_EQ(KWindowManager::Existing()->MessageBox()->Message(), "정말 끝낼까요?");
    RunSeconds(0.3f);
    Snapshot("quit-question");
    TapButton("OnClick_No");
    backend.Step();
    EXPECT_FALSE(engine.QuitRequested());
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ(Sent("game/over"), overs);
    TapButton("OnClick_GameFinish");
    ASSERT_TRUE(RunUntil([] { return BoxShown(); }, 60));
    TapButton("OnClick_Yes");
    EXPECT_TRUE(engine.QuitRequested());
    EXPECT_GT(Sent("game/over"), overs);
    NetworkManager::WaitForIdle(std::chrono::milliseconds(2000));

    // Neither the password nor the login's uuid ever reached the log.
    for (const LogEntry& entry : log->Entries()) {
        EXPECT_EQ(entry.text.find(kPupilPassword), std::string::npos) << entry.text;
        EXPECT_EQ(entry.text.find(NetworkManager::uuid), std::string::npos) << entry.text;
        EXPECT_NE(entry.level, LogLevel::Error) << entry.text;
    }
}

// The server stops and starts again during a visit: the login tells the pupil and works once
// the server is back; the stage cleared while it is down waits on the tablet, the result says so,
// and the record reaches the server once with the next request that gets through.
TEST_F(PupilVisitScenarioTest, TheServerStoppedAndStartedAgainLosesNothingAndTellsThePupil) {
    const int port = server->Port();
    auto restartServer = [&] {
        server = std::make_unique<SorvaneTests::ServeProcess>(
            SORVANE_GAME_SERVER_EXE, std::vector<std::string>{"--port", std::to_string(port), "--db", db},
            serverLog);
        ASSERT_TRUE(server->Running()) << server->FirstLine() << SorvaneTests::ReadFile(serverLog);
    };
    ASSERT_FALSE(SceneFile::Load(engine, "Scenes/Application").empty());
    ASSERT_TRUE(
        RunUntil([] { return SvScene_Lobby::Instance() && KScene::Current() == SvScene_Lobby::Instance(); }));
    SvScene_Lobby* lobby = SvScene_Lobby::Instance();
    RunSeconds(1.2f);
    LogInPanel* login = engine.FindObjectsOfType<LogInPanel>().at(0);

    // No server: the last attempt fails, the screen says so, the buttons work again.
    server->Stop();
    Type(*login->idInput.Get(), kPupilId);
    Type(*login->passwordInput.Get(), kPupilPassword);
    TapNode(login->loginButton->GetNode());
    ASSERT_TRUE(RunUntil([&] { return login->errorObject->ActiveInHierarchy(); }));
    EXPECT_EQ(login->errorText->text, NetworkManager::LoginUnreachableMessage);
    EXPECT_EQ(Sent("game/login"), 61);
    Snapshot("login-server-unreachable");
    restartServer();
    TapNode(login->loginButton->GetNode());
    ASSERT_TRUE(RunUntil([&] { return !login->GetNode().ActiveInHierarchy(); }));
    EXPECT_EQ(Sent("game/login"), 62);

    TapButton("OnClick_GameStart");
    ASSERT_TRUE(RunUntil([] { return NetworkManager::isLogin; }));
    TapButton("OnClick_GradeSelect", 3);
    TapButton("OnClick_LobbyButton", 1);
    TapButton("OnClick_MainStage", 2);
    TapButton("OnClick_SubStage", 4);
    ASSERT_TRUE(RunUntil([&] { return Match() && KScene::Current() == Match(); }, 200));
    RunSeconds(1.2f);
    TapButton("OnClick_OK");
    ASSERT_TRUE(Match()->IsGameStart());

    // The server stops during the match: the record of the stage waits on the tablet.
    server->Stop();
    backend.SetFrameSeconds(0.25f);
    SvPopup_Result* result = Match()->Setting.Popup_Result.Get();
    ASSERT_TRUE(RunUntil([&] { return result->GetNode().ActiveInHierarchy(); }, 1000));
    backend.SetFrameSeconds(1.0f / 60);
    ASSERT_NE(result->PendingSaveNote.Get(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return result->PendingSaveNote->ActiveInHierarchy(); }, 600))
        << "the result says the record goes later";
    RunSeconds(0.5f);
    Snapshot("result-record-waits");
    ASSERT_EQ(ProgressOutbox::Entries().size(), 1u);
    EXPECT_EQ(ProgressOutbox::Entries()[0].record,
              (ProgressOutbox::Record{std::to_string(userNo), kPupilId, 3, 2, 4}));
    EXPECT_TRUE(SorvaneServer::GameServer(db).ListProgress(userNo).empty());

    // The server is back: the next heartbeat gets through and the record follows it, once.
    restartServer();
    const int saves = Sent("game/prog/save");
    backend.SetFrameSeconds(0.5f);
    ASSERT_TRUE(RunUntil([] { return ProgressOutbox::Entries().empty(); }, 200));
    backend.SetFrameSeconds(1.0f / 60);
    ASSERT_TRUE(RunUntil([&] { return !result->PendingSaveNote->ActiveInHierarchy(); }, 10));
    EXPECT_EQ(Sent("game/prog/save"), saves + 1);
    auto progress = SorvaneServer::GameServer(db).ListProgress(userNo);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].grade, 3);
    EXPECT_EQ(progress[0].stageNum, 2);
    EXPECT_EQ(progress[0].level, 4);

    TapButton("OnClick_Exit");
    ASSERT_TRUE(RunUntil([&] { return KScene::Current() == lobby; }, 200));
    for (const LogEntry& entry : log->Entries()) {
        EXPECT_EQ(entry.text.find(kPupilPassword), std::string::npos) << entry.text;
        EXPECT_EQ(entry.text.find(NetworkManager::uuid), std::string::npos) << entry.text;
    }
}

} // namespace
} // namespace Kavro::Sorvane::Tests
