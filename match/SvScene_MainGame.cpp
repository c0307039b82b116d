/*
 * Runs one match, from the start popup to the moment the time is up. OnEnable resets the counters,
 * prepares board and quiz and holds the match at time scale 0 until OnClick_OK lets it go.
 * OnUpdate then counts the time down, gives way to a running quiz, offers hints and turns a tap
 * into a call on SvLevel. Popups work as gates: Help and Pause stop the time scale,
 * OnClick_Continue restores it, and canPicking blocks taps under them. When no time is left,
 * activating the result popup ends the match.
 */
#include "match/SvScene_MainGame.h"

#include <algorithm>
#include <string>

#include "app/SvBase.h"
#include "app/SvRoot.h"
#include "data/SvNetDataCenter.h"
#include "framework/core/KEventHandler.h"
#include "framework/presentation/KSoundManager.h"
#include "framework/util/KLogger.h"
#include "lobby/SvScene_Lobby.h"
#include "match/SvBackToLobby.h"
#include "match/SvPopup_Result.h"
#include "match/board/SvBlock.h"
#include "match/board/SvLevel.h"
#include "match/quiz/SvQuiz.h"
#include "match/talk/SvTalkManager.h"
#include "platform/core/Engine.h"
#include "platform/input/Collider2D.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/ui/Text.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvScene_MainGame::NSetting, "Kavro.Sorvane.SvScene_MainGame.NSetting")
    .Field("PostMainGame", &SvScene_MainGame::NSetting::PostMainGame)
    .Field("ComboRoot", &SvScene_MainGame::NSetting::ComboRoot)
    .Field("ComboTemplate", &SvScene_MainGame::NSetting::ComboTemplate)
    .Field("Popup_RegenerateBlock", &SvScene_MainGame::NSetting::Popup_RegenerateBlock)
    .Field("Popup_Result", &SvScene_MainGame::NSetting::Popup_Result)
    .Field("Popup_Help", &SvScene_MainGame::NSetting::Popup_Help)
    .Field("Popup_Pause", &SvScene_MainGame::NSetting::Popup_Pause)
    .Field("Popup_Start", &SvScene_MainGame::NSetting::Popup_Start)
    .Field("PopupStart_Text", &SvScene_MainGame::NSetting::PopupStart_Text)
    .Field("Popup_ComingSoon", &SvScene_MainGame::NSetting::Popup_ComingSoon);
KAVRO_REGISTER_TYPE(SvScene_MainGame::NStageInfo, "Kavro.Sorvane.SvScene_MainGame.NStageInfo")
    .Field("Time", &SvScene_MainGame::NStageInfo::Time)
    .Field("HintDelay", &SvScene_MainGame::NStageInfo::HintDelay)
    .Field("PrevScore", &SvScene_MainGame::NStageInfo::PrevScore)
    .Field("Score", &SvScene_MainGame::NStageInfo::Score)
    .Field("Combo", &SvScene_MainGame::NStageInfo::Combo)
    .Field("MaxCombo", &SvScene_MainGame::NStageInfo::MaxCombo)
    .Field("CorrectAnswer", &SvScene_MainGame::NStageInfo::CorrectAnswer)
    .Field("Wrong", &SvScene_MainGame::NStageInfo::Wrong)
    .Field("ScoreRate", &SvScene_MainGame::NStageInfo::ScoreRate);
KAVRO_REGISTER_TYPE(SvScene_MainGame, "Kavro.Sorvane.SvScene_MainGame");

// These four are static, so they outlive a single match; OnEnable sets both scales anew and
// OnUpdate rewrites both deltas each frame.
float SvScene_MainGame::TimeScale = 1;
float SvScene_MainGame::TimerTimeScale = 1;
float SvScene_MainGame::DeltaTime = 0;
float SvScene_MainGame::TimerDeltaTime = 0;

namespace {

constexpr float kBlurRadius = 5.0f;
constexpr const char* kStartRuleText =
    "<color=red>동일 색상의 블럭</color>이 <color=blue>{0}개</color> 이상 붙어있으면\n클릭 시 터집니다.";

bool IsShown(const Handle<Node>& popup) {
    const Node* node = popup.Get();
    return node && node->ActiveSelf();
}

void SetShown(const Handle<Node>& popup, bool shown) {
    if (Node* node = popup.Get()) node->SetActive(shown);
}

SvScene_Lobby* LobbyFromRoot() {
    SvRoot* root = SvRoot::Instance();
    return root ? dynamic_cast<SvScene_Lobby*>(root->Manager.Lobby.Get()) : nullptr;
}

} // namespace

void SvScene_MainGame::Reflect(TypeBuilder<SvScene_MainGame>& type) {
    type.Base<KScene>()
        .Field("Setting", &SvScene_MainGame::Setting)
        .Field("StageInfo", &SvScene_MainGame::StageInfo)
        .Field("_gameStart", &SvScene_MainGame::_gameStart)
        .Field("Level", &SvScene_MainGame::Level)
        .Field("Quiz", &SvScene_MainGame::Quiz)
        .Method("OnClick_OK", &SvScene_MainGame::OnClick_OK)
        .Method("OnClick_Help", &SvScene_MainGame::OnClick_Help)
        .Method("OnClick_Pause", &SvScene_MainGame::OnClick_Pause)
        .Method("OnClick_Continue", &SvScene_MainGame::OnClick_Continue)
        .Method("OnClick_Exit", &SvScene_MainGame::OnClick_Exit)
        .Method("OnClick_BackHome", &SvScene_MainGame::OnClick_BackHome)
        .Method("OnClick_OpenComingSoon", &SvScene_MainGame::OnClick_OpenComingSoon)
        .Method("OnClick_CloseComingSoon", &SvScene_MainGame::OnClick_CloseComingSoon);
}

// Everything is hidden first, so both modes start from the same state. The result popup must be
// inactive too: OnUpdate opens it only when it is inactive, and its OnEnable fills in and reports
// the result.
void SvScene_MainGame::NSetting::Init(bool start) {
    SetShown(PostMainGame, false);
    SetShown(Popup_RegenerateBlock, false);
    if (SvPopup_Result* result = Popup_Result.Get()) result->GetNode().SetActive(false);
    SetShown(Popup_Help, false);
    SetShown(Popup_Pause, false);
    SetShown(Popup_Start, false);
    SetShown(Popup_ComingSoon, false);
    if (!start) return;
    SetShown(PostMainGame, true);
    SetShown(Popup_Start, true);
}

// Assigning a default-built value puts each field back to its initializer, so a newly added field
// is reset without a change here. The argument makes no difference.
void SvScene_MainGame::NStageInfo::Init(bool) {
    *this = NStageInfo{};
}

SvScene_MainGame* SvScene_MainGame::FromRoot() {
    SvRoot* root = SvRoot::Instance();
    return root ? dynamic_cast<SvScene_MainGame*>(root->Manager.MainGame.Get()) : nullptr;
}

// The value is stored before the event goes out, so a handler that reads TimeScale already sees
// the new one.
void SvScene_MainGame::SetTimeScale(float timeScale) {
    TimeScale = timeScale;
    KEventHandler::ExecuteEvent(SvBase::OnChangeTimeScale, timeScale);
}

// The result popup needs no test here for OnUpdate, which returns before asking once the time is
// up.
bool SvScene_MainGame::canPicking() const {
    if (IsShown(Setting.Popup_Start) || IsShown(Setting.Popup_ComingSoon) || IsShown(Setting.Popup_Help) ||
        IsShown(Setting.Popup_Pause) || IsShown(Setting.Popup_RegenerateBlock))
        return false;
    SvTalkManager* talk = SvTalkManager::Instance();
    return !(talk && talk->IsTalkShown());
}

int SvScene_MainGame::AddCombo() {
    StageInfo.Combo += 1;
    StageInfo.MaxCombo = std::max(StageInfo.Combo, StageInfo.MaxCombo);
    // The combo is raised first, so zero never counts as a multiple. If a quiz is still active at
    // a multiple, that one is passed over and the next chance comes a full interval later.
    if (StageInfo.Combo % NStageInfo::MakeQuizItv == 0) {
        SvQuiz* quiz = Quiz.Get();
        if (quiz && !quiz->Active()) quiz->MakeQuiz();
    }
    return StageInfo.Combo;
}

void SvScene_MainGame::OnClick_OK() {
    SetShown(Setting.Popup_Start, false);
    SetTimeScale(1);
    // Help and Pause do nothing but raise their click event until this is set, so neither can stop
    // or resume a match still behind the start popup.
    _gameStart = true;
}

void SvScene_MainGame::OnClick_Help() {
    KEventHandler::ExecuteEvent(SvBase::OnClickButton, std::string("Help"));
    if (!_gameStart || IsShown(Setting.Popup_Help)) return;
    SetTimeScale(0);
    SetShown(Setting.Popup_Help, true);
}

void SvScene_MainGame::OnClick_Pause() {
    KEventHandler::ExecuteEvent(SvBase::OnClickButton, std::string("Pause"));
    if (!_gameStart || IsShown(Setting.Popup_Pause)) return;
    SetTimeScale(0);
    if (SvRoot* root = SvRoot::Instance(); root && Setting.Popup_Pause) {
        // Just behind the pause popup. A popup that is its parent's first child would give -1,
        // which the engine reads as "last" and would lay the blur over the popup.
        int index = std::max(0, Setting.Popup_Pause->SiblingIndex() - 1);
        // The index counts among the children of PostMainGame, so it only fits while the pause
        // popup is a direct child of that node.
        root->SetUIBlur(true, Setting.PostMainGame.Get(), index, kBlurRadius);
    }
    SetShown(Setting.Popup_Pause, true);
}

// The button's argument names the popup to close: 1 for help, 2 for pause, 3 for coming soon.
// Another number ends after the click event and leaves the time scale alone.
void SvScene_MainGame::OnClick_Continue(int index) {
    KEventHandler::ExecuteEvent(SvBase::OnClickButton, std::string("Continue"));
    Handle<Node>* popup = nullptr;
    switch (index) {
    case 1:
        popup = &Setting.Popup_Help;
        break;
    case 2:
        popup = &Setting.Popup_Pause;
        break;
    case 3:
        popup = &Setting.Popup_ComingSoon;
        break;
    default:
        return;
    }
    // Without this test, a call for a popup that is not open would restart the match behind
    // another one: Continue(2) while only the help is open must leave the scale at 0.
    if (!IsShown(*popup)) return;
    SetTimeScale(1);
    // Switched off whichever popup closes, although only the pause sets a blur here.
    if (SvRoot* root = SvRoot::Instance()) root->SetUIBlur(false, nullptr, 0, kBlurRadius);
    SetShown(*popup, false);
}

void SvScene_MainGame::OnClick_Exit() {
    OnClick_BackHome();
}

void SvScene_MainGame::OnClick_BackHome() {
    KEventHandler::ExecuteEvent(SvBase::OnClickButton, std::string("BackHome"));
    // The step captures nothing of this scene, which is already disabled when it runs; it works on
    // the opened lobby alone and puts the player back at the sub stage choice.
    SvBackToLobby("SvScene_MainGame::OnClick_BackHome", [](SvScene_Lobby& lobby) {
        lobby.Setting.ActivePopup(SvScene_Lobby::ePopupType::SubStageSelect);
    });
}

void SvScene_MainGame::OnClick_OpenComingSoon() {
    SetShown(Setting.Popup_ComingSoon, true);
}

void SvScene_MainGame::OnClick_CloseComingSoon() {
    SetShown(Setting.Popup_ComingSoon, false);
}

// Only empty handles are filled, so links set beforehand win and OnEnable can call this again
// without harm.
void SvScene_MainGame::OnCreate() {
    if (!Level) Level = Handle<SvLevel>(GetNode().GetComponent<SvLevel>());
    if (!Quiz) Quiz = Handle<SvQuiz>(GetNode().GetComponent<SvQuiz>());
}

void SvScene_MainGame::OnEnable() {
    // Components added to the node after this one were not there yet when it was created.
    OnCreate();

    if (KSoundManager* sound = KSoundManager::Instance()) sound->PlayBGM(SvBase::InGameBGMName, true, false);
    // The engine's clock runs at normal speed while the match's own scale is 0, so only what goes
    // by TimeScale, its event or the two deltas stands still.
    GetEngine().SetTimeScale(1);
    TimerTimeScale = 1;
    _gameStart = false;
    KScene::SetCurrent(this);
    SetTimeScale(0);

    if (SvScene_Lobby* lobby = LobbyFromRoot()) lobby->Setting.Init(false);
    Setting.Init(true);
    StageInfo.Init(true);

    // The clamped grade is written back to the shared choice, so the report sent by the result
    // popup uses the same grade as the match.
    SvNetDataCenter::Grade = std::clamp(SvNetDataCenter::Grade, eGrade::Es3, eGrade::Es6);

    SvLevel* level = Level.Get();
    if (level)
        level->Init();
    else
        KLogger::WriteError("SvScene_MainGame::OnEnable - there is no board; the match runs without one");
    if (SvQuiz* quiz = Quiz.Get())
        quiz->Init();
    else
        KLogger::WriteError(
            "SvScene_MainGame::OnEnable - there is no quiz board; the match runs without quizzes");

    // The count is read from the board after its Init; a minimum of 3 makes the placeholder read
    // "3개".
    if (Text* rule = Setting.PopupStart_Text.Get(); rule && level)
        rule->SetText(KFormat(kStartRuleText, level->MinDestroyBlockCount()));

    if (SvRoot* root = SvRoot::Instance()) root->FadeIn([] {});
}

void SvScene_MainGame::OnUpdate() {
    // The clock's delta builds on the match's delta. For a frame of 0.02 s with TimeScale 1 and
    // TimerTimeScale 0, DeltaTime is 0.02 and TimerDeltaTime 0: the clock is frozen but the match
    // goes on. TimeScale 0 stops both.
    DeltaTime = GetEngine().GetTime().deltaTime * TimeScale;
    TimerDeltaTime = DeltaTime * TimerTimeScale;
    StageInfo.Time -= TimerDeltaTime;

    if (StageInfo.Time <= 0) {
        StageInfo.Time = 0;
        // This branch is taken on each frame after the end, so the active test keeps the popup
        // from being opened again. The return also shuts out hints and taps.
        if (SvPopup_Result* result = Setting.Popup_Result.Get(); result && !result->GetNode().ActiveSelf())
            result->GetNode().SetActive(true);
        return;
    }

    SvLevel* level = Level.Get();
    // The clock was already advanced above, so time runs on during a quiz, while the hint wait
    // stands still and the board takes no taps.
    if (SvQuiz* quiz = Quiz.Get(); quiz && quiz->Active()) {
        if (level) level->ResetHintBlock();
        return;
    }

    // Uses DeltaTime rather than the clock's delta, so hints keep coming while a bonus freezes the
    // clock.
    StageInfo.HintDelay += DeltaTime;
    if (StageInfo.HintDelay > NStageInfo::HintTime) {
        StageInfo.HintDelay = 0;
        if (level) level->ShowHintBlock();
    }

    if (!canPicking()) return;
    Input* input = Input::Of(GetEngine());
    // A press the user interface took (a button over the board) is not a tap on the board.
    if (!input || !input->PointerPressed() || input->PointerOverUI()) return;
    // A tap restarts the hint wait even if it hits no block.
    StageInfo.HintDelay = 0;
    if (level) level->ResetHintBlock();

    SvRoot* root = SvRoot::Instance();
    Camera* camera = root ? root->EngineCamera.Get() : nullptr;
    if (!camera || !level) return;
    Vector2 screen = input->PointerPosition();
    Vector3 world = camera->ScreenToWorldPoint(Vector3{screen.x, screen.y, 0});
    // With a zero direction the ray has no extent, so it tests the tapped point itself.
    RaycastHit2D hit = Physics2D::Raycast(GetEngine(), Vector2{world.x, world.y}, Vector2{0, 0});
    if (!hit) return;
    SvBlock* block = hit.collider->GetNode().GetComponent<SvBlock>();
    if (!block) return;
    // Stones are not the board's to pop; they only show that the tap was seen.
    if (block->IsStoneBlock())
        level->RefuseStoneTap(block);
    else
        level->DestroyBlock(block);
}

// Clears the board and hides the panel and popups, the result popup included, so the next match
// can open it again. The engine's scale goes back to 1 for whatever scene follows.
void SvScene_MainGame::OnDisable() {
    if (SvLevel* level = Level.Get()) level->DestroyAll();
    Setting.Init(false);
    GetEngine().SetTimeScale(1);
}

} // namespace Kavro::Sorvane
